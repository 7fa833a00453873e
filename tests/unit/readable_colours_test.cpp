#include "about/about_window.h"
#include "platform/readable_colours.h"

#include <gtest/gtest.h>

namespace qelvora {
namespace {

constexpr Colour kBlack = Colour::rgb(0, 0, 0);
constexpr Colour kWhite = Colour::rgb(255, 255, 255);
constexpr Colour kDarkFace = Colour::rgb(53, 53, 53);     // a dark theme's window background
constexpr Colour kLightFace = Colour::rgb(246, 245, 244);  // its light variant's

TEST(ReadableColours, ContrastRatioOfTheLighterOverTheDarker) {
    struct Case {
        Colour a;
        Colour b;
        double ratio;
    };
    const Case cases[] = {
        {kBlack, kWhite, 21.0},
        {kWhite, kBlack, 21.0},
        {kDarkFace, kDarkFace, 1.0},
        {kBlack, kDarkFace, 1.71},
        {Colour::rgb(0, 0, 255), kDarkFace, 1.43},
        {Colour::rgb(49, 106, 197), kLightFace, 4.82},
        // Channels at and below the knee of the sRGB curve.
        {Colour::rgb(10, 10, 10), kBlack, 1.06},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(contrastRatio(c.a, c.b), c.ratio, 0.01);
    }
}

TEST(ReadableColours, AboutTextsAreReadableOnALightFaceOnly) {
    const std::vector<Colour> texts = textColoursOnButtonFace(aboutWindowDefinition());
    // The link's normal, visited and hover colours, and the two black labels.
    EXPECT_EQ(texts, (std::vector<Colour>{Colour::rgb(0, 0, 255), Colour::rgb(128, 0, 0), Colour::rgb(49, 106, 197),
                                          kBlack, kBlack}));
    EXPECT_TRUE(readableOn(kLightFace, texts));
    EXPECT_FALSE(readableOn(kDarkFace, texts));
    // One colour too faint is enough.
    EXPECT_FALSE(readableOn(kLightFace, {kBlack, Colour::rgb(200, 200, 200)}));
}

TEST(ReadableColours, TextsOnAStoredBackgroundDoNotCount) {
    WindowDefinition window;
    LabelSettings onItsOwnColour;
    onItsOwnColour.textColour = kWhite;
    onItsOwnColour.background = kBlack;
    window.units.push_back(UnitDefinition{"标签1", {}, true, true, false, "", onItsOwnColour, {}});
    window.units.push_back(UnitDefinition{"图片框1", {}, true, true, false, "", PictureSettings{}, {}});
    EXPECT_TRUE(textColoursOnButtonFace(window).empty());
}

TEST(ReadableColours, ButtonFaceTakesThePlaceOfEveryDefaultBackground) {
    WindowDefinition stored = aboutWindowDefinition();
    LabelSettings onItsOwnColour;
    onItsOwnColour.background = kWhite;
    stored.units.push_back(UnitDefinition{"标签3", {}, true, true, false, "", onItsOwnColour, {}});
    const WindowDefinition window = withButtonFace(stored, kLightFace);
    EXPECT_EQ(window.background, kLightFace);
    for (const UnitDefinition& unit : window.units) {
        SCOPED_TRACE(unit.name);
        std::visit(
            [&](const auto& settings) {
                if constexpr (requires { settings.background; }) {
                    EXPECT_EQ(settings.background, unit.name == "标签3" ? kWhite : kLightFace);
                }
            },
            unit.settings);
    }
    // Nothing else changes.
    EXPECT_EQ(std::get<HyperlinkSettings>(window.units[1].settings).normalColour, Colour::rgb(0, 0, 255));
    EXPECT_EQ(window.units.size(), stored.units.size());
}

}  // namespace
}  // namespace qelvora
