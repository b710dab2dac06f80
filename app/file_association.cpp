#include "app/file_association.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

bool WriteText(const fs::path& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return bool(out);
}

// Desktop entries quote arguments that hold spaces or the reserved characters.
std::string DesktopExecArgument(const std::string& path) {
    if (path.find_first_of(" \t\n\"'\\><~|&;$*?#()`") == std::string::npos) return path;
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += "\\\\";
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

// The same text as dist/pelmora-mime.xml, which the package installs. The magic knows an archive
// by its first bytes, whatever its name: the RIFF header, then at offset 8 the "VERS" chunk that
// every archive's tree begins with (io/archive_format.h).
std::string MimePackageText() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"application/x-multipelmora\">\n"
           "    <comment>Texture Resource</comment>\n"
           "    <glob pattern=\"*.plq\"/>\n"
           "    <magic>\n"
           "      <match type=\"string\" offset=\"0\" value=\"RIFF\">\n"
           "        <match type=\"string\" offset=\"8\" value=\"VERS\"/>\n"
           "      </match>\n"
           "    </magic>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

std::string DesktopEntryText(const std::string& programPath) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Pelmora\n"
           "Comment=Texture Resource editor\n"
           "Exec=" + DesktopExecArgument(programPath) + " %f\n"
           "MimeType=application/x-multipelmora;\n"
           "Terminal=false\n"
           "Categories=Graphics;\n";
}

std::string DataHome() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return xdg;
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share";
    return {};
}

bool WriteFileAssociation(const std::string& programPath) {
    const std::string base = DataHome();
    if (base.empty()) return false;
    const bool mime = WriteText(fs::path(base) / "mime/packages/pelmora.xml", MimePackageText());
    const bool desktop = WriteText(fs::path(base) / "applications/pelmora.desktop", DesktopEntryText(programPath));
    return mime && desktop;
}

bool IsInstalledProgram(const std::string& programPath) {
    std::error_code ec;
    // A name without a slash was found through PATH: the running executable is the one to ask.
    const fs::path given = programPath.find('/') == std::string::npos ? fs::path("/proc/self/exe") : fs::path(programPath);
    const fs::path program = fs::canonical(given, ec);
    if (ec) return false;
    const fs::path bin = program.parent_path();
    if (bin.filename() != "bin") return false;
    return fs::is_regular_file(bin.parent_path() / "share/applications/pelmora.desktop", ec);
}
