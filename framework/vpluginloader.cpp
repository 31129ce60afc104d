#include "vpluginloader.h"

#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "venvironment.h"
#include "vlogging.h"

#ifndef VESK_DEFAULT_PLUGIN_DIR
#error "VESK_DEFAULT_PLUGIN_DIR must be defined by the build"
#endif
#ifndef VESK_BUILD_PLUGIN_DIR
#error "VESK_BUILD_PLUGIN_DIR must be defined by the build"
#endif

namespace {

constexpr const char *QueryMetadataEntry = "vesk_plugin_query_metadata";
constexpr const char *InstanceEntry = "vesk_plugin_instance";

// Reads the one member of the metadata object the loader needs, the "Keys"
// list of texts. A small strict JSON reader: objects, arrays, texts, numbers
// and literals are accepted anywhere, only "Keys" at the top level is kept.
class KeysReader {
public:
    explicit KeysReader(std::string_view json) : m_text(json) {}

    // The "Keys" list, or nothing when the text is not a JSON object with a
    // list of texts under "Keys".
    std::optional<VStringList> read()
    {
        std::optional<VStringList> keys;
        skipSpace();
        if (!take('{'))
            return std::nullopt;
        skipSpace();
        if (!take('}')) {
            do {
                skipSpace();
                std::optional<VString> name = readString();
                skipSpace();
                if (!name || !take(':'))
                    return std::nullopt;
                skipSpace();
                if (*name == "Keys") {
                    keys = readStringList();
                    if (!keys)
                        return std::nullopt;
                } else if (!skipValue(0)) {
                    return std::nullopt;
                }
                skipSpace();
            } while (take(','));
            if (!take('}'))
                return std::nullopt;
        }
        skipSpace();
        if (m_pos != m_text.size())
            return std::nullopt;
        return keys;
    }

private:
    static constexpr int MaxDepth = 32;

    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }
    bool take(char c)
    {
        if (peek() != c || atEnd())
            return false;
        ++m_pos;
        return true;
    }
    void skipSpace()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++m_pos;
    }

    std::optional<uint32_t> readHex4()
    {
        if (m_pos + 4 > m_text.size())
            return std::nullopt;
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_pos++];
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= uint32_t(c - 'A' + 10);
            else
                return std::nullopt;
        }
        return value;
    }

    std::optional<VString> readString()
    {
        if (!take('"'))
            return std::nullopt;
        std::u16string units;
        size_t runStart = m_pos;
        auto flushRun = [&](size_t end) { units += VString::fromUtf8(m_text.substr(runStart, end - runStart)).utf16(); };
        while (!atEnd()) {
            const char c = m_text[m_pos];
            if (c == '"') {
                flushRun(m_pos);
                ++m_pos;
                return VString(std::move(units));
            }
            if (static_cast<unsigned char>(c) < 0x20)
                return std::nullopt;
            if (c != '\\') {
                ++m_pos;
                continue;
            }
            flushRun(m_pos);
            ++m_pos;
            if (atEnd())
                return std::nullopt;
            const char escape = m_text[m_pos++];
            switch (escape) {
            case '"': units += u'"'; break;
            case '\\': units += u'\\'; break;
            case '/': units += u'/'; break;
            case 'b': units += u'\b'; break;
            case 'f': units += u'\f'; break;
            case 'n': units += u'\n'; break;
            case 'r': units += u'\r'; break;
            case 't': units += u'\t'; break;
            case 'u': {
                const std::optional<uint32_t> unit = readHex4();
                if (!unit)
                    return std::nullopt;
                units += char16_t(*unit);
                break;
            }
            default:
                return std::nullopt;
            }
            runStart = m_pos;
        }
        return std::nullopt;
    }

    std::optional<VStringList> readStringList()
    {
        if (!take('['))
            return std::nullopt;
        VStringList list;
        skipSpace();
        if (take(']'))
            return list;
        do {
            skipSpace();
            std::optional<VString> item = readString();
            if (!item)
                return std::nullopt;
            list.push_back(std::move(*item));
            skipSpace();
        } while (take(','));
        if (!take(']'))
            return std::nullopt;
        return list;
    }

    bool skipValue(int depth)
    {
        if (depth > MaxDepth)
            return false;
        skipSpace();
        const char c = peek();
        if (c == '"')
            return readString().has_value();
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++m_pos;
            skipSpace();
            if (take(close))
                return true;
            do {
                skipSpace();
                if (c == '{') {
                    if (!readString())
                        return false;
                    skipSpace();
                    if (!take(':'))
                        return false;
                }
                if (!skipValue(depth + 1))
                    return false;
                skipSpace();
            } while (take(','));
            return take(close);
        }
        // A number or a literal: a run of the characters they are made of.
        const size_t start = m_pos;
        while (!atEnd() && std::strchr("+-.0123456789eEtruefalsn", peek()))
            ++m_pos;
        const std::string_view word = m_text.substr(start, m_pos - start);
        if (word == "true" || word == "false" || word == "null")
            return true;
        if (word.empty() || word.find_first_not_of("+-.0123456789eE") != std::string_view::npos)
            return false;
        char *end = nullptr;
        const std::string copy(word);
        std::strtod(copy.c_str(), &end);
        return end == copy.c_str() + copy.size();
    }

    std::string_view m_text;
    size_t m_pos = 0;
};

struct ModuleCloser {
    void operator()(void *handle) const { dlclose(handle); }
};
using ModuleHandle = std::unique_ptr<void, ModuleCloser>;

// One opened module whose metadata says it is a generic plugin.
struct GenericModule {
    ModuleHandle handle;
    VStringList keys;
};

template <class Function>
Function entry(void *handle, const char *name)
{
    return reinterpret_cast<Function>(dlsym(handle, name));
}

// Opens the module at path and reads its metadata; nothing when it is not a
// usable generic plugin (each reason is warned about here, once).
std::optional<GenericModule> openGenericModule(const std::string &path)
{
    dlerror();
    ModuleHandle handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!handle) {
        const char *reason = dlerror();
        vWarning("Cannot load plugin module '%s': %s", path.c_str(), reason ? reason : "unknown error");
        return std::nullopt;
    }
    const auto queryMetadata = entry<VPluginQueryMetadataFunction>(handle.get(), QueryMetadataEntry);
    if (!queryMetadata || !dlsym(handle.get(), InstanceEntry)) {
        vWarning("Plugin module '%s' lacks the entries %s and %s", path.c_str(), QueryMetadataEntry, InstanceEntry);
        return std::nullopt;
    }
    const VPluginMetaData *metadata = queryMetadata();
    if (!metadata || !metadata->iid || std::strcmp(metadata->iid, VGenericPluginFactoryInterface_iid) != 0) {
        vWarning("Plugin module '%s' is not a generic plugin (interface '%s')", path.c_str(),
                 metadata && metadata->iid ? metadata->iid : "");
        return std::nullopt;
    }
    std::optional<VStringList> keys = KeysReader(metadata->metaData ? metadata->metaData : "").read();
    if (!keys) {
        vWarning("Plugin module '%s' has metadata without a \"Keys\" list of texts", path.c_str());
        return std::nullopt;
    }
    return GenericModule{std::move(handle), std::move(*keys)};
}

// The plugin modules of one plugin directory, in name order.
std::vector<std::string> modulePaths(const VString &directory)
{
    std::vector<std::string> paths;
    std::error_code error;
    const std::filesystem::path genericDir = std::filesystem::path(directory.toLocal8Bit()) / "generic";
    for (std::filesystem::directory_iterator it(genericDir, error), end; !error && it != end; it.increment(error)) {
        const std::filesystem::path &path = it->path();
        if (path.extension() == ".so" && it->is_regular_file(error))
            paths.push_back(path.string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Whether this framework library is the one of the build tree, whose plugin
// directory is VESK_BUILD_PLUGIN_DIR ("<build tree>/plugins").
bool runningFromBuildTree()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&runningFromBuildTree), &info) || !info.dli_fname)
        return false;
    std::error_code error;
    const std::filesystem::path library = std::filesystem::canonical(info.dli_fname, error);
    if (error)
        return false;
    const std::filesystem::path buildTree =
        std::filesystem::canonical(std::filesystem::path(VESK_BUILD_PLUGIN_DIR).parent_path(), error);
    if (error)
        return false;
    const std::string prefix = buildTree.string() + "/";
    return library.string().starts_with(prefix);
}

} // namespace

VStringList VGenericPluginFactory::pluginDirectories()
{
    VStringList directories;
    if (const std::optional<std::string> path = vgetenv("VESK_PLUGIN_PATH"); path && !path->empty()) {
        for (VString &dir : VString::fromLocal8Bit(*path).split(u':'))
            if (!dir.isEmpty())
                directories.push_back(std::move(dir));
        return directories;
    }
    directories.push_back(VString::fromLocal8Bit(runningFromBuildTree() ? VESK_BUILD_PLUGIN_DIR
                                                                        : VESK_DEFAULT_PLUGIN_DIR));
    return directories;
}

VStringList VGenericPluginFactory::keys()
{
    VStringList keys;
    for (const VString &directory : pluginDirectories())
        for (const std::string &path : modulePaths(directory))
            if (std::optional<GenericModule> module = openGenericModule(path))
                keys.insert(keys.end(), module->keys.begin(), module->keys.end());
    return keys;
}

VObject *VGenericPluginFactory::create(const VString &key, const VString &specification)
{
    for (const VString &directory : pluginDirectories()) {
        for (const std::string &path : modulePaths(directory)) {
            std::optional<GenericModule> module = openGenericModule(path);
            if (!module)
                continue;
            const bool listsKey = std::any_of(module->keys.begin(), module->keys.end(),
                                              [&](const VString &k) { return k.equalsIgnoreCase(key); });
            if (!listsKey)
                continue;
            const auto instance = entry<VPluginInstanceFunction>(module->handle.get(), InstanceEntry);
            VGenericPlugin *plugin = vobject_cast<VGenericPlugin>(instance());
            if (!plugin) {
                vWarning("Plugin module '%s' gave no generic plugin object", path.c_str());
                continue;
            }
            // The plugin object and whatever it creates live in the module:
            // it stays loaded for the rest of the process.
            module->handle.release();
            return plugin->create(key, specification);
        }
    }
    return nullptr;
}
