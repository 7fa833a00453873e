// The program as the Debian package installs it, run from the package's own
// files: it reaches the site, and the desktop entry the package installs
// with it finds its window.
#include "qelvora_test.h"

#include <fstream>

namespace qelvora::e2e {
namespace {

const std::filesystem::path kDesktopEntry =
    std::filesystem::path(QELVORA_PACKAGE_ROOT) / "usr/share/applications/com.qelvora.Qelvora.desktop";

std::optional<std::string> desktopEntryValue(const std::string& key) {
    std::ifstream in(kDesktopEntry);
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
    }
    return std::nullopt;
}

class InstalledProgramTest : public QelvoraTest {};

TEST_F(InstalledProgramTest, ShowsTheStartPageTitleInItsCaption) {
    EXPECT_TRUE(captionBecomes(captionFor(pageTitle(kStartPage))));
}

// Docks and task bars match a window to its desktop entry, and so to its
// name and icon there, by this class.
TEST_F(InstalledProgramTest, WindowHasTheClassItsDesktopEntryNames) {
    const std::optional<std::string> entryClass = desktopEntryValue("StartupWMClass");
    ASSERT_TRUE(entryClass) << kDesktopEntry << " names no StartupWMClass";
    EXPECT_EQ(x().windowClass(mainWindow()), *entryClass);
}

}  // namespace
}  // namespace qelvora::e2e
