// The private-profile service: GetPrivateProfileString and
// WritePrivateProfileString over standard INI files.
//
// A bare file name ("control.ini") lives in $XDG_CONFIG_HOME/zephlume/
// (default ~/.config/zephlume/); any other name is a DOS-style path. Every
// read parses the file as it stands and every write replaces it atomically
// (see Writing below), so there is no cache to lose and a crash never leaves
// half a file. A line the reader does not understand (neither section, key
// nor comment, overlong, or holding control characters) is skipped, as the
// Windows service does, and written back as it was: one bad line never hides
// the other keys. A file that cannot be read at all (no rights, not a plain
// file, larger than a megabyte, or holding a zero byte, so not text) reads
// as missing keys, and writes to it fail, leaving it exactly as it was.
// Lines other than the one changed, comments included, are written back as
// they were, each with its own line ending.
//
// Writing (profile_store.h, one form per host): a control.ini that is a
// symbolic link is updated where the link points, in the target's folder,
// and stays a link. Writers of one folder take turns; the new text goes
// into a temporary beside the file that replaces it in one step, so a kill
// at any moment leaves the old or the new file.
//
// The file holds the scrambled password: a new file is made owner-only, and
// an existing one keeps its permissions unless they let others read it.
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/files.h"
#include "platform/kernel/folders.h"
#include "platform/kernel/profile_store.h"
#include "platform/win16.h"

namespace w16 {
namespace {

constexpr size_t max_file_size = 1 << 20;
constexpr size_t max_line_length = 4096;
constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";

// `other`: a line the reader does not understand; skipped, and kept.
enum class LineKind { blank, comment, section, entry, other };

struct Line {
    std::string text;
    LineKind kind = LineKind::blank;
    std::string name;  // section name or key, trimmed
    std::string eol;   // "\n", "\r\n", or "" on a last line without one
};

struct IniFile {
    std::vector<Line> lines;
    // The first line ending the file has, which new lines take; the host's
    // for a new file.
    bool crlf = profile_store::new_files_crlf();
    bool bom = false;
};

using Load = profile_store::Read;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool has_control_character(std::string_view s) {
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7F) return true;
    }
    return false;
}

// Sets the kind (and name) of one line. A section header is "[" name "]",
// anything after the "]" (a comment) ignored.
void classify(Line& line) {
    line.name.clear();
    line.kind = LineKind::other;
    if (line.text.size() > max_line_length || has_control_character(line.text)) return;
    std::string_view t = trim(line.text);
    if (t.empty()) {
        line.kind = LineKind::blank;
    } else if (t.front() == ';' || t.front() == '#') {
        line.kind = LineKind::comment;
    } else if (t.front() == '[') {
        size_t close = t.find(']');
        if (close == std::string_view::npos) return;
        std::string_view name = trim(t.substr(1, close - 1));
        if (name.empty()) return;
        line.kind = LineKind::section;
        line.name = std::string(name);
    } else {
        size_t eq = t.find('=');
        if (eq == std::string_view::npos) return;
        std::string_view key = trim(t.substr(0, eq));
        if (key.empty()) return;
        line.kind = LineKind::entry;
        line.name = std::string(key);
    }
}

// False for text that is no text at all (a zero byte).
bool parse(std::string text, IniFile& ini) {
    if (text.find('\0') != std::string::npos) return false;
    if (text.compare(0, utf8_bom.size(), utf8_bom) == 0) {
        ini.bom = true;
        text.erase(0, utf8_bom.size());
    }
    bool first_ending = true;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        Line line;
        if (end == std::string::npos) {
            line.text = text.substr(at);
            end = text.size();
        } else {
            line.text = text.substr(at, end - at);
            line.eol = "\n";
            if (!line.text.empty() && line.text.back() == '\r') {
                line.text.pop_back();
                line.eol = "\r\n";
            }
            if (first_ending) ini.crlf = line.eol == "\r\n";
            first_ending = false;
        }
        classify(line);
        ini.lines.push_back(std::move(line));
        at = end + 1;
    }
    return true;
}

bool is_bare_name(const char* file) {
    return !std::strchr(file, '/') && !std::strchr(file, '\\');
}

// The host path of a profile file; empty when there is none.
std::string profile_path(const char* file) {
    if (!file || !*file) return "";
    if (!is_bare_name(file)) return host_path(file);
    std::string folder = config_folder();
    if (folder.empty()) return "";
    return folder + "/" + file;
}

Load load(const std::string& path, IniFile& ini, profile_store::Kept* kept) {
    std::string text;
    const Load state = profile_store::read_file(path, max_file_size, &text, kept);
    if (state != Load::ok) return state;
    return parse(std::move(text), ini) ? Load::ok : Load::bad;
}

std::string serialise(const IniFile& ini) {
    std::string out;
    if (ini.bom) out += utf8_bom;
    const char* eol = ini.crlf ? "\r\n" : "\n";
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        const Line& line = ini.lines[i];
        out += line.text;
        // New lines take the file's ending; a last line that had none keeps
        // having none, unless lines now follow it or it was rewritten. A
        // carriage return at the end of such a line is its own text, not an
        // ending: it is ended with "\r\n", so that it reads back the same
        // (the reader takes one "\r" before "\n" as the ending) and a line
        // skipped as not understood does not become an entry.
        if (!line.eol.empty())
            out += line.eol;
        else if (i + 1 < ini.lines.size() || line.kind != LineKind::other)
            out += !line.text.empty() && line.text.back() == '\r' ? "\r\n" : eol;
    }
    return out;
}

// Names written into the file must read back as written and must not be
// able to make other lines.
bool valid_section(const char* s) {
    std::string_view v = s;
    return !trim(v).empty() && trim(v) == v && !has_control_character(v) &&
           v.find(']') == std::string_view::npos;
}

bool valid_key(const char* k) {
    std::string_view v = k;
    return !trim(v).empty() && trim(v) == v && !has_control_character(v) &&
           v.find('=') == std::string_view::npos && v.front() != '[' && v.front() != ';' &&
           v.front() != '#';
}

bool valid_value(const char* value) {
    return !has_control_character(value);
}

// The value text of an entry: after "=", trimmed, one pair of matching
// quotes around it removed.
std::string entry_value(const Line& line) {
    std::string_view t = trim(line.text);
    std::string_view v = trim(t.substr(t.find('=') + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// Copies a list of names: each terminated, the list ending in an extra zero;
// a list that does not fit is cut and ends in two zeros.
INT copy_list(const std::vector<std::string>& names, char* buffer, INT size) {
    std::string list;
    for (const std::string& n : names) {
        list += n;
        list += '\0';
    }
    size_t cap = static_cast<size_t>(size);
    if (list.size() + 1 <= cap) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        if (list.empty() && cap >= 2) buffer[1] = '\0';
        return static_cast<INT>(list.empty() ? 0 : list.size() - 1);
    }
    if (cap < 2) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, list.data(), cap - 2);
    buffer[cap - 2] = '\0';
    buffer[cap - 1] = '\0';
    return static_cast<INT>(cap - 2);
}

INT copy_value(const std::string& value, char* buffer, INT size) {
    size_t n = value.size();
    if (n > static_cast<size_t>(size) - 1) n = static_cast<size_t>(size) - 1;
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<INT>(n);
}

// Sets the key in the first section of that name that holds it; else adds
// it after the last line of the first such section, or adds the section at
// the end.
bool set_entry(IniFile& ini, const char* section, const char* key, const char* value, Line entry) {
    bool inside = false;
    size_t first_section = std::string::npos;
    for (Line& l : ini.lines) {
        if (l.kind == LineKind::section) {
            inside = same_name(l.name, section);
        } else if (inside && l.kind == LineKind::entry && same_name(l.name, key)) {
            // The key keeps the spelling it has in the file.
            l.text = l.name + "=" + value;
            classify(l);
            return l.kind == LineKind::entry;
        }
    }
    for (size_t i = 0; i < ini.lines.size() && first_section == std::string::npos; ++i)
        if (ini.lines[i].kind == LineKind::section && same_name(ini.lines[i].name, section))
            first_section = i;
    size_t insert_at;
    if (first_section != std::string::npos) {
        insert_at = first_section + 1;
        for (size_t i = first_section + 1;
             i < ini.lines.size() && ini.lines[i].kind != LineKind::section; ++i)
            if (ini.lines[i].kind != LineKind::blank) insert_at = i + 1;
    } else {
        if (!ini.lines.empty() && ini.lines.back().kind != LineKind::blank)
            ini.lines.push_back(Line{});
        Line header;
        header.text = std::string("[") + section + "]";
        classify(header);
        if (header.kind != LineKind::section) return false;
        ini.lines.push_back(std::move(header));
        insert_at = ini.lines.size();
    }
    ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(insert_at), std::move(entry));
    return true;
}

}  // namespace

INT GetPrivateProfileString(const char* section, const char* key, const char* default_value,
                            char* buffer, INT size, const char* file) {
    if (!buffer || size <= 0) return 0;
    IniFile ini;
    std::string path = profile_path(file);
    bool readable = !path.empty() && load(path, ini, nullptr) == Load::ok;
    if (!readable) ini.lines.clear();

    if (!section) {
        std::vector<std::string> names;
        for (const Line& l : ini.lines)
            if (l.kind == LineKind::section) names.push_back(l.name);
        return copy_list(names, buffer, size);
    }
    bool inside = false;
    std::vector<std::string> keys;
    for (const Line& l : ini.lines) {
        if (l.kind == LineKind::section) {
            inside = same_name(l.name, section);
        } else if (inside && l.kind == LineKind::entry) {
            if (!key) {
                keys.push_back(l.name);
            } else if (same_name(l.name, key)) {
                return copy_value(entry_value(l), buffer, size);
            }
        }
    }
    if (!key) return copy_list(keys, buffer, size);
    return copy_value(default_value ? default_value : "", buffer, size);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file) {
    // Every write reaches the file at once, so flushing has nothing to do.
    if (!section && !key && !value) return TRUE;
    if (!section || !valid_section(section)) return FALSE;
    if (key && !valid_key(key)) return FALSE;
    if (key && value && !valid_value(value)) return FALSE;

    std::string path;
    if (!profile_store::write_target(profile_path(file), &path) || path.empty()) return FALSE;
    const std::string folder = profile_store::folder_of(path);
    if (!profile_store::folder_exists(folder)) {
        if (!value) return TRUE;  // no folder, no file: nothing to remove
        if (!make_folder_path(folder)) return FALSE;
    }
    profile_store::FolderTurn turn(folder);
    if (!turn.held()) return FALSE;
    IniFile ini;
    profile_store::Kept old;
    Load state = load(path, ini, &old);
    if (state == Load::bad) return FALSE;
    bool exists = state == Load::ok;
    if (!value && !exists) return TRUE;  // nothing to remove
    if (exists && !profile_store::may_write(path)) return FALSE;

    bool changed = false;
    if (!key) {
        // No key: the whole section goes.
        bool inside = false;
        std::vector<Line> kept;
        for (Line& l : ini.lines) {
            if (l.kind == LineKind::section) inside = same_name(l.name, section);
            if (inside)
                changed = true;
            else
                kept.push_back(std::move(l));
        }
        ini.lines = std::move(kept);
    } else if (!value) {
        bool inside = false;
        std::vector<Line> kept;
        for (Line& l : ini.lines) {
            if (l.kind == LineKind::section) inside = same_name(l.name, section);
            if (inside && l.kind == LineKind::entry && same_name(l.name, key))
                changed = true;
            else
                kept.push_back(std::move(l));
        }
        ini.lines = std::move(kept);
    } else {
        Line entry;
        entry.text = std::string(key) + "=" + value;
        classify(entry);
        if (entry.kind != LineKind::entry) return FALSE;
        if (!set_entry(ini, section, key, value, std::move(entry))) return FALSE;
        changed = true;
    }
    if (!changed) return TRUE;
    const std::string text = serialise(ini);
    // A file longer than the reader takes would read as empty from then on:
    // such a write is refused whole, and the file stays as it was.
    if (text.size() > max_file_size) return FALSE;
    return turn.replace(path, text, exists ? &old : nullptr) ? TRUE : FALSE;
}

}  // namespace w16
