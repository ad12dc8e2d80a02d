// Where F12 puts its pictures: the desktop's picture folder as XDG names it, else home, and
// never the magazine's directory. No window needed.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "host/window/picture_folder.h"
#include "support/magazine.h"
#include "support/scoped_env.h"

namespace {

namespace fs = std::filesystem;

// The variables the tests set stand as they were again after each.
class PictureFolder : public ::testing::Test {
protected:
    test_support::TempDir temp;
    fs::path home = temp / "home";
    test_support::ScopedEnv pictures_dir{"XDG_PICTURES_DIR", std::nullopt},
        config_home{"XDG_CONFIG_HOME", std::nullopt}, home_env{"HOME", home.string()};
};

TEST_F(PictureFolder, TheEnvironmentNamesItFirst) {
    // The test does not create this folder: pictures_folder() gives the name as it stands, while
    // picture_directory() passes over a missing one.
    setenv("XDG_PICTURES_DIR", "/somewhere/pictures", 1);
    EXPECT_EQ(host::pictures_folder(), fs::path("/somewhere/pictures"));
}

TEST_F(PictureFolder, UserDirsNameItWithHomeExpanded) {
    test_support::write_text(home / ".config/user-dirs.dirs",
                             "# written by xdg-user-dirs-update\n"
                             "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                             "XDG_PICTURES_DIR=\"$HOME/Obrazy\"\n");
    EXPECT_EQ(host::pictures_folder(), home / "Obrazy");
    setenv("XDG_CONFIG_HOME", (temp / "config").c_str(), 1);
    EXPECT_EQ(host::pictures_folder(), fs::path()) << "the configuration folder moved: no user-dirs.dirs there";
}

TEST_F(PictureFolder, HomeWhenThereIsNoPictureFolderButNeverTheMagazine) {
    fs::create_directories(home);
    EXPECT_EQ(host::picture_directory(temp / "magazine"), home);
    setenv("XDG_PICTURES_DIR", (home / "missing").c_str(), 1);
    EXPECT_EQ(host::picture_directory(temp / "magazine"), home) << "a picture folder that does not exist";
    // Only home is ruled out; the folder used instead is left open.
    EXPECT_NE(host::picture_directory(home), home) << "home is the magazine's directory";
}

}  // namespace
