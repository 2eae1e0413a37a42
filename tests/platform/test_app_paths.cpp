// Where the per-user files go when HOME is missing or unusable: the user database's home, or
// nothing at all; never a folder that anyone may write, such as /tmp.
#include "platform/AppPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Sets or unsets an environment variable for the test's lifetime.
class Env {
public:
    // Saves the current value first so the destructor can put it back; a null value unsets the
    // variable.
    Env(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Restores the saved value, or unsets the variable if it was unset before.
    ~Env() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // Copying is deleted because two restores of the same variable would undo each other.
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

struct HomeCase {
    const char* Name;
    const char* Home;          // $HOME (nullptr: unset)
    const char* DataHome;      // $XDG_DATA_HOME (nullptr: unset)
    bool DatabaseHasHome;      // the user database knows a home folder
    const char* ExpectedUnder; // "db", "xdg" or "" (nothing kept)
};

void PrintTo(const HomeCase& c, std::ostream* os) {
    *os << c.Name;
}

// Each case runs with a private root under the temporary folder, a fake executable path, and every
// folder reported as unwritable, so nothing may be placed beside the program.
class UserFolders : public ::testing::TestWithParam<HomeCase> {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("vextor-paths-" + std::to_string(::getpid()));
        fs::create_directories(root_ / "db-home");
        SetExecutablePathOverride(root_ / "bin" / "vextor-config");
        SetFolderWritableOverride([](const fs::path&) { return false; }); // a system-wide install
    }
    // Empty overrides switch back to the real lookups for the next test.
    void TearDown() override {
        SetUserDatabaseHomeOverride({});
        SetFolderWritableOverride({});
        SetExecutablePathOverride({});
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path root_;
};

TEST_P(UserFolders, ComeFromAnAbsoluteHomeOrNowhere) {
    const HomeCase& c = GetParam();
    const std::string dataHome = (root_ / "xdg-data").string();
    const Env home("HOME", c.Home);
    // An absolute DataHome is replaced by a folder under the root; a relative one is passed as
    // given, and the code must ignore it.
    const Env data("XDG_DATA_HOME",
                   c.DataHome ? (c.DataHome[0] == '/' ? dataHome.c_str() : c.DataHome) : nullptr);
    const Env config("XDG_CONFIG_HOME", nullptr);
    const fs::path dbHome = root_ / "db-home";
    // The user database yields the test's home, or an empty path when it knows none.
    SetUserDatabaseHomeOverride([&, has = c.DatabaseHasHome] { return has ? dbHome : fs::path(); });

    const std::string expected = c.ExpectedUnder;
    if (expected == "db") {
        EXPECT_EQ(UserDataFolder(), dbHome / ".local/share/vextor-config");
        EXPECT_EQ(SettingsFilePath(), dbHome / ".config/vextor-config/vextor-config.INI");
        EXPECT_EQ(ConfigFolder(), dbHome / ".local/share/vextor-config");
    } else if (expected == "xdg") {
        EXPECT_EQ(UserDataFolder(), fs::path(dataHome) / "vextor-config");
    } else {
        EXPECT_TRUE(UserDataFolder().empty()) << UserDataFolder();
        EXPECT_TRUE(SettingsFilePath().empty()) << SettingsFilePath();
        EXPECT_TRUE(ConfigFolder().empty()) << ConfigFolder();
    }
    // In every case, no path may lie under /tmp/vextor-config and any path given must be absolute;
    // the root's own prefix vextor-paths- does not match that string.
    for (const fs::path& p : {UserDataFolder(), SettingsFilePath(), ConfigFolder()}) {
        EXPECT_FALSE(p.string().starts_with("/tmp/vextor-config")) << p;
        EXPECT_TRUE(p.empty() || p.is_absolute()) << p;
    }
}

// An unset, empty or relative HOME falls back to the database home; without a database home the
// paths are empty, unless an absolute XDG_DATA_HOME supplies the data folder.
INSTANTIATE_TEST_SUITE_P(
    HomeMissingOrUnusable, UserFolders,
    ::testing::Values(HomeCase{"HomeUnset", nullptr, nullptr, true, "db"},
                      HomeCase{"HomeEmpty", "", nullptr, true, "db"},
                      HomeCase{"HomeRelative", "home", nullptr, true, "db"},
                      HomeCase{"NoHomeAnywhere", nullptr, nullptr, false, ""},
                      HomeCase{"DataHomeStillWins", nullptr, "/abs", false, "xdg"},
                      HomeCase{"RelativeDataHomeIgnored", nullptr, "rel", true, "db"}),
    [](const ::testing::TestParamInfo<HomeCase>& info) { return info.param.Name; });

} // namespace
