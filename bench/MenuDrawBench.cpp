// The cost of drawing one owner-drawn menu item in each look: the classic and
// XP looks straight onto the menu's surface, and a grayed XP item with an
// image, which is drawn off-screen, embossed and copied once.
#include "controls/menu/COwnerDrawMenu.h"
#include "encode/ResourceEncoders.h"
#include "platform/draw/Dib.h"
#include "platform/draw/Surface.h"
#include "platform/draw/SysColors.h"
#include "platform/menu/ToolBarResource.h"
#include "platform/res/ResourceModule.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int kToolbar = 760;

// The menu and the two resources its one item draws from. Toolbar and bitmap are registered under
// the same number before the item naming it is appended, and the toolbar's single button carries
// the item's id, 100.
struct Fixture {
    Fixture() {
        QImage strip(16, 15, QImage::Format_Indexed8);
        strip.setColorTable({0xFFC0C0C0u, qRgb(0, 0, 0)});
        // Index 1 is black, so the whole 16 x 15 image is solid and no pixel has the light gray of
        // index 0.
        strip.fill(1);
        RegisterResource(RT_TOOLBAR, kToolbar, EncodeToolBarResource({1, 16, 15, {100}}));
        RegisterResource(RT_BITMAP, kToolbar, EncodeDib(strip, 4));
        menu.CreatePopupMenu();
        menu.AppendOwnerDrawnItem(u"打开(&O)...\tCtrl+O", 0, 100, kToolbar);
    }
    COwnerDrawMenu menu;
};

// Times DrawItem alone: colours, surface and request are set up once before the loop. The fixture
// is built on the first call and shared by the later benchmarks, so it needs the application
// object that main creates.
void DrawOne(benchmark::State& state, bool xp, UINT itemState) {
    static Fixture fixture;
    const int elements[] = {COLOR_MENU, COLOR_BTNFACE};
    // The look is chosen through the colours alone: a white menu differs from the button face for
    // XP, while the classic run gives both 212, 208, 200. They are set on each call because the
    // previous benchmark may have left the other look's.
    const COLORREF values[] = {xp ? RGB(255, 255, 255) : RGB(212, 208, 200), RGB(212, 208, 200)};
    SetSysColors(2, elements, values);
    QImage image(200, 19, QImage::Format_RGB32);
    Surface dc(image);
    DRAWITEMSTRUCT request;
    request.itemID = 100;
    request.itemState = itemState;
    request.hwndItem = fixture.menu;
    request.hDC = &dc;
    request.rcItem = {0, 0, 200, 19};
    // The request carries the item itself as a pointer, here the only one in the menu.
    request.itemData = reinterpret_cast<ULONG_PTR>(fixture.menu.m_items.front());
    for (auto _ : state) {
        fixture.menu.DrawItem(&request);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_ClassicItem(benchmark::State& state) {
    DrawOne(state, false, 0);
}
void BM_ClassicSelectedItem(benchmark::State& state) {
    DrawOne(state, false, ODS_SELECTED);
}
void BM_XPItem(benchmark::State& state) {
    DrawOne(state, true, 0);
}
void BM_XPSelectedItem(benchmark::State& state) {
    DrawOne(state, true, ODS_SELECTED);
}
void BM_XPGrayedItemOffScreen(benchmark::State& state) {
    DrawOne(state, true, ODS_GRAYED);
}
BENCHMARK(BM_ClassicItem);
BENCHMARK(BM_ClassicSelectedItem);
BENCHMARK(BM_XPItem);
BENCHMARK(BM_XPSelectedItem);
BENCHMARK(BM_XPGrayedItemOffScreen);

} // namespace

int main(int argc, char** argv) {
    // A platform set by the caller is kept; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
