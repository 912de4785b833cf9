#!/usr/bin/env bash
# Regenerates the pictures in docs/ from the tests that draw them: each test
# below writes its picture beside its own program, and this copies it over the
# one in docs/. Run after a change that alters what the operator sees, look at
# the result, and commit the pictures with the change.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/configure.sh >/dev/null
jobs=$(nproc 2>/dev/null || echo 2)
cmake --build build -j "$jobs" --target platform_res_test controls_button_test \
    controls_segment_drawing_test ui_personnel_test qln_ui_main_test controls_menu_popup_test \
    qln_ui_main_hidpi_test

# test program | GoogleTest filter | picture it writes | picture in docs/
pictures=(
    "platform/res/platform_res_test|IconGallery.*|icon-gallery.png|icons.png"
    "controls/button/controls_button_test|IconButtonPaint.ScreenshotOfEachState|buttons.png|buttons.png"
    "controls/button/controls_button_test|IconButtonDropDown.TheMenusOwnLooksDrawTheDropDownThroughTheDefaultHandling|dropdown.png|dropdown.png"
    "controls/segment/controls_segment_drawing_test|SegmentDrawing.WritesAPictureOfTheClock|clock.png|clock.png"
    "ui/personnel/ui_personnel_test|PersonnelTest.RendersAScreenshotOfTheWindow|personnel.png|personnel.png"
    "ui/main/qln_ui_main_test|SetupWindow.RendersScreenshotsAfterStartAndAfterACardReply|main.png|main.png"
    "ui/main/qln_ui_main_test|SetupWindow.RendersScreenshotsAfterStartAndAfterACardReply|main-card.png|main-card.png"
    "controls/menu/controls_menu_popup_test|MenuPopup.ClassicLook*|menu-classic.png|menu-classic.png"
    "controls/menu/controls_menu_popup_test|MenuPopup.XPLook*|menu-xp.png|menu-xp.png"
    "ui/main/qln_ui_main_hidpi_test|HiDpiLayout.WritesTheWindowAtOneHundredAndTwoHundredPercentSideBySide|hidpi.png|hidpi.png"
)

for entry in "${pictures[@]}"; do
    IFS='|' read -r program filter written picture <<<"$entry"
    folder=build/tests/$(dirname "$program")
    rm -f "$folder/$written"
    QT_QPA_PLATFORM=offscreen QLN72T_SOURCE_DIR=$PWD \
        "build/tests/$program" --gtest_filter="$filter" >/dev/null
    if [ ! -s "$folder/$written" ]; then
        echo "docs-pictures: $program did not write $written" >&2
        exit 1
    fi
    cp "$folder/$written" "docs/$picture"
    echo "docs/$picture"
done

# The theme icons at every size, drawn by the build (packaging/).
cmake --build build -j "$jobs" --target qln_install_files >/dev/null
cp build/packaging/app-icon-sizes.png docs/app-icon-sizes.png
echo docs/app-icon-sizes.png
