#include "platform/AppPaths.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
std::mutex g_mutex;
fs::path g_override;
std::function<bool(const fs::path&)> g_writable;
std::function<fs::path()> g_userDatabaseHome;

constexpr const char* AppFolderName = "vextor-config";
constexpr const char* UserSettingsName = "vextor-config.INI";

// The home folder as the user database has it (getpwuid_r), when it is an absolute path.
fs::path UserDatabaseHome() {
    {
        std::lock_guard lock(g_mutex);
        if (g_userDatabaseHome)
            return g_userDatabaseHome();
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/')
        return {};
    return found->pw_dir;
}

// An XDG base folder: the variable when it holds an absolute path, else <home>/<fallback>, where
// the home is $HOME when that is an absolute path, else the user database's. Empty when there is
// no home at all: nothing is kept then, rather than in a folder that anyone may write.
fs::path XdgFolder(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value && *value == '/')
        return value;
    fs::path home;
    if (const char* value = std::getenv("HOME"); value && *value == '/')
        home = value;
    else
        home = UserDatabaseHome();
    return home.empty() ? fs::path() : home / fallback;
}

// The per-user folder, created when missing (a failure shows when a file is written there).
// Empty when there is no home.
fs::path UserFolder(const char* variable, const char* fallback) {
    const fs::path base = XdgFolder(variable, fallback);
    if (base.empty())
        return {};
    fs::path folder = base / AppFolderName;
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

fs::path SettingsBesideExecutable() {
    auto p = ExecutablePath();
    p.replace_extension(".INI");
    return p;
}
} // namespace

fs::path ExecutablePath() {
    {
        std::lock_guard lock(g_mutex);
        if (!g_override.empty())
            return g_override;
    }
    std::error_code ec;
    auto p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path("vextor-config") : p;
}

fs::path ExecutableFolder() {
    return ExecutablePath().parent_path();
}

bool ExecutableFolderWritable() {
    const fs::path folder = ExecutableFolder();
    {
        std::lock_guard lock(g_mutex);
        if (g_writable)
            return g_writable(folder);
    }
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
}

fs::path SettingsFilePath() {
    if (ExecutableFolderWritable())
        return SettingsBesideExecutable();
    const fs::path folder = UserFolder("XDG_CONFIG_HOME", ".config");
    if (folder.empty())
        return {};
    const fs::path file = folder / UserSettingsName;
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        // A system-wide install may come with its settings (port, password): they are the start.
        const fs::path shipped = SettingsBesideExecutable();
        if (fs::is_regular_file(shipped, ec))
            fs::copy_file(shipped, file, ec);
    }
    return file;
}

fs::path ConfigFolder() {
    return ExecutableFolderWritable() ? ExecutableFolder()
                                      : UserFolder("XDG_DATA_HOME", ".local/share");
}

fs::path UserDataFolder() {
    const fs::path base = XdgFolder("XDG_DATA_HOME", ".local/share");
    return base.empty() ? fs::path() : base / AppFolderName;
}

void SetExecutablePathOverride(const fs::path& path) {
    std::lock_guard lock(g_mutex);
    g_override = path;
}

void SetFolderWritableOverride(std::function<bool(const fs::path&)> writable) {
    std::lock_guard lock(g_mutex);
    g_writable = std::move(writable);
}

void SetUserDatabaseHomeOverride(std::function<fs::path()> home) {
    std::lock_guard lock(g_mutex);
    g_userDatabaseHome = std::move(home);
}
