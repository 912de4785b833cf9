#pragma once

// The resources the program carries, as data: the dialog templates, the string
// table and the icons (XPM files listed in icons.qrc). Their ids are in
// res/ResourceIds.h.

// Registers them all with the resource module. The program calls this once
// before its first window; tests that open the program's windows or load its
// icons call it too. Calling it again registers the same data again.
void RegisterProgramResources();
