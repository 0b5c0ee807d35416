#include "platform/LinkScheme.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <unistd.h>

// On freedesktop systems a link scheme is a MIME type "x-scheme-handler/<scheme>": a desktop
// entry of the user's data folder declares it, and the user's mimeapps.list makes that entry
// the default handler.
namespace platform {
namespace {

constexpr char entryName[] = "tovrin-link.desktop";
constexpr char schemeType[] = "x-scheme-handler/tovrin";
constexpr char defaultsGroup[] = "[Default Applications]";

std::filesystem::path homeFolder()
{
    if (const char *home = std::getenv("HOME"); home && *home)
        return home;
    const passwd *user = getpwuid(getuid());
    return user ? user->pw_dir : "";
}

// A base-directory variable counts only when it holds an absolute path.
std::filesystem::path baseFolder(const char *variable, const char *fallback)
{
    if (const char *value = std::getenv(variable); value && *value == '/')
        return value;
    return homeFolder() / fallback;
}

// The program path as one quoted Exec argument, then escaped as a desktop-entry string.
std::string execArgument(const std::string &program)
{
    std::string quoted = "\"";
    for (const char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
        if (c == '%')
            quoted += '%';
    }
    quoted += '"';
    std::string escaped;
    for (const char c : quoted) {
        if (c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

bool hasControlCharacter(const std::string &text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return true;
    return false;
}

std::string desktopEntry(const std::string &program)
{
    return std::string("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Tovrin\n"
                       "Exec=") +
           execArgument(program) +
           " %u\n"
           "MimeType=" +
           schemeType +
           ";\n"
           "NoDisplay=true\n"
           "Terminal=false\n";
}

// The lines of a file; none when there is no file. False when something is there that cannot
// be read as a file: rewriting it would lose what it holds.
bool readLines(const std::filesystem::path &file, std::vector<std::string> &lines)
{
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return true;
    if (error || status.type() != std::filesystem::file_type::regular)
        return false;
    std::ifstream in(file);
    if (!in)
        return false;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return !in.bad();
}

std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool isSchemeKey(const std::string &line)
{
    const auto equals = line.find('=');
    return equals != std::string::npos && trimmed(line.substr(0, equals)) == schemeType;
}

// The user's mimeapps.list with the scheme's default handler set to our entry; every other
// line stays as it was.
std::string withDefaultHandler(const std::vector<std::string> &lines)
{
    const std::string handler = std::string(schemeType) + "=" + entryName;
    std::vector<std::string> result;
    bool inDefaults = false;
    bool written = false;
    for (const std::string &line : lines) {
        const std::string bare = trimmed(line);
        if (!bare.empty() && bare.front() == '[') {
            if (inDefaults && !written) {
                result.push_back(handler);
                written = true;
            }
            inDefaults = bare == defaultsGroup;
        } else if (inDefaults && isSchemeKey(bare)) {
            if (!written)
                result.push_back(handler);
            written = true;
            continue;
        }
        result.push_back(line);
    }
    if (inDefaults && !written) {
        result.push_back(handler);
        written = true;
    }
    if (!written) {
        if (!result.empty() && !result.back().empty())
            result.emplace_back();
        result.emplace_back(defaultsGroup);
        result.push_back(handler);
    }
    std::string text;
    for (const std::string &line : result)
        text += line + '\n';
    return text;
}

bool holds(const std::filesystem::path &file, const std::string &content)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    const std::string present{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return !in.bad() && present == content;
}

// Writes beside the file and renames, so that a reader never sees half a file. A file that
// already holds the content is left as it is: every start registers the scheme again.
bool writeFile(const std::filesystem::path &file, const std::string &content)
{
    if (holds(file, content))
        return true;
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error)
        return false;
    std::filesystem::path part = file;
    part += ".part-" + std::to_string(getpid());
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << content;
        out.flush();
        if (!out) {
            std::filesystem::remove(part, error);
            return false;
        }
    }
    std::filesystem::rename(part, file, error);
    if (error)
        std::filesystem::remove(part, error);
    return !error;
}

// A file that is a link (say into a folder of dotfiles) is written where it points, so that
// the link stays.
std::filesystem::path linkTarget(const std::filesystem::path &file)
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(file, error);
    return error ? file : target;
}

} // namespace

bool registerLinkScheme(const std::filesystem::path &program)
{
    const std::string path = program.string();
    if (path.empty() || hasControlCharacter(path))
        return false;
    const auto entry = baseFolder("XDG_DATA_HOME", ".local/share") / "applications" / entryName;
    const auto defaults = linkTarget(baseFolder("XDG_CONFIG_HOME", ".config") / "mimeapps.list");
    if (!writeFile(entry, desktopEntry(path)))
        return false;
    std::vector<std::string> lines;
    return readLines(defaults, lines) && writeFile(defaults, withDefaultHandler(lines));
}

} // namespace platform
