/*
 * Registers four menu templates under fixed ids so that tests can load them like menu resources of
 * a program. A template is a flat list: a pop-up is followed at once by its own items, and MF_END
 * marks the last item of a level. RegisterTestMenus has to run before a test loads one of the ids.
 */
#pragma once

#include "encode/ResourceEncoders.h"
#include "platform/menu/MenuTemplate.h"
#include "platform/res/ResourceModule.h"

// Menu templates the menu tests register as resources, by id.
enum TestMenuIds {
    IDM_FILE = 300,       // one pop-up: a tabbed item, a separator, an end-marked item
    IDM_CLOSES_TWO = 301, // a pop-up whose last item closes it and the menu bar
    IDM_TREE = 302,       // three levels
    IDM_MNEMONICS = 303,
};

inline void RegisterTestMenus() {
    using namespace mnu;
    RegisterResource(RT_MENU, IDM_FILE,
                     BuildMenuTemplate({
                         Popup(u"文件(&F)", MF_END),
                         Command(u"打开(&O)...\tCtrl+O", 100),
                         Separator(),
                         Command(u"退出(&X)", 101, MF_END | MF_GRAYED),
                     }));
    QByteArray closesTwo = BuildMenuTemplate({
        Command(u"&Top", 200),
        Popup(u"&Last", MF_END),
        Command(u"&Inner", 201, MF_END),
    });
    // mid(4) drops the second template's header, so its item follows as stray bytes behind the
    // item that ends the first template.
    closesTwo.append(BuildMenuTemplate({Command(u"never read", 299, MF_END)}).mid(4));
    RegisterResource(RT_MENU, IDM_CLOSES_TWO, closesTwo);
    // Gamma ends Three, and since Three and Two carry MF_END themselves, it ends Two and One as
    // well. Four is then the next item of the bar.
    RegisterResource(RT_MENU, IDM_TREE,
                     BuildMenuTemplate({
                         Popup(u"&One"),
                         Command(u"&Alpha", 310),
                         Popup(u"&Two", MF_END),
                         Command(u"&Beta\tF2", 320),
                         Popup(u"T&hree", MF_END),
                         Command(u"&Gamma", 330, MF_END | MF_CHECKED),
                         Popup(u"&Four", MF_END),
                         Command(u"&Delta", 340, MF_END),
                     }));
    RegisterResource(RT_MENU, IDM_MNEMONICS,
                     BuildMenuTemplate({
                         Popup(u"&Menu", MF_END),
                         Command(u"&Open", 400),
                         Command(u"&Options", 401),
                         Command(u"Save && &close", 402),
                         Command(u"Fish &&q chips", 403),
                         Command(u"打开(&K)", 404),
                         Command(u"&Ärger", 405, MF_END),
                     }));
}
