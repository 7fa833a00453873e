#include "nav/site_menu_skin.h"

namespace qelvora {

MenuSkinSettings siteMenuSkinSettings() {
    MenuSkinSettings skin;
    skin.bar = Colour::rgb(181, 207, 248);
    skin.popupBackground = Colour::rgb(249, 248, 247);
    skin.column1 = Colour::rgb(227, 239, 255);
    skin.column2 = Colour::rgb(136, 174, 228);
    skin.hot1 = Colour::rgb(255, 244, 204);
    skin.hot2 = Colour::rgb(255, 215, 157);
    skin.selection = Colour::rgb(255, 238, 194);
    skin.frame = Colour::rgb(0, 0, 128);
    skin.separator = Colour::rgb(106, 140, 203);
    skin.text = Colour::rgb(0, 0, 0);
    skin.disabledText = Colour::rgb(141, 141, 141);
    skin.font = FontSettings{"宋体", 12, FontWeight::Normal, false, false, false};
    return skin;
}

}  // namespace qelvora
