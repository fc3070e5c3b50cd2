#include "exr_info.h"

#include "byte_source.h"
#include "chunk_census.h"
#include "core_file.h"
#include "exr_names.h"
#include "layers.h"
#include "release_gates.h"
#include "part_header.h"

#include <ImfTimeCode.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace {

// Text from the file as it is stored, control bytes and invalid UTF-8
// included: what halfinfo gives, halfload and halfsave take back to the
// same bytes. Messages escape it where they show it.
std::string fileText(const exr_attr_string_t& s) { return std::string(s.str, s.length > 0 ? size_t(s.length) : 0); }

bool holdsNul(const exr_attr_string_t& s) { return std::memchr(s.str, 0, s.length > 0 ? size_t(s.length) : 0); }

InfoValue text(std::string t)
{
    InfoValue v;
    v.kind = InfoValue::Kind::text;
    v.text = std::move(t);
    return v;
}

InfoValue numbers(std::vector<double> x, size_t rows, size_t cols)
{
    InfoValue v;
    v.numbers = std::move(x);
    v.rows = rows;
    v.cols = cols;
    return v;
}

InfoValue row(std::vector<double> x)
{
    const size_t n = x.size();
    return numbers(std::move(x), 1, n);
}

InfoValue number(double x) { return row({x}); }

InfoValue as(InfoValue::Class c, InfoValue v)
{
    v.numberClass = c;
    return v;
}

InfoValue singles(std::vector<double> x) { return as(InfoValue::Class::single, row(std::move(x))); }
InfoValue ints(std::vector<double> x) { return as(InfoValue::Class::int32, row(std::move(x))); }

InfoValue record(std::vector<std::string> names, std::vector<InfoValue> values)
{
    InfoValue v;
    v.kind = InfoValue::Kind::record;
    v.names = std::move(names);
    v.values = std::move(values);
    return v;
}

InfoValue bytes(const uint8_t* data, size_t n, std::vector<size_t> dims)
{
    InfoValue v;
    v.kind = InfoValue::Kind::bytes;
    v.bytes.assign(data, data + n);
    v.dims = std::move(dims);
    return v;
}

// A row-major n x n matrix as the host's column-major one: element (i, j)
// is row i, column j of the file's matrix.
template <typename T>
InfoValue matrix(const T* m, size_t n)
{
    std::vector<double> x(n * n);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) x[i + j * n] = double(m[i * n + j]);
    return as(sizeof(T) == sizeof(float) ? InfoValue::Class::single : InfoValue::Class::real, numbers(std::move(x), n, n));
}

using namespace exrNames;

template <size_t N>
InfoValue named(const char* const (&names)[N], unsigned value)
{
    return value < N ? text(names[value]) : number(value);
}

// The level and rounding modes of a tile description, from its packed
// byte: the core passes on the file's values, which need not be any of
// the enumerations' values.
struct TileModes {
    explicit TileModes(const exr_attr_tiledesc_t& t)
        : levels(unsigned(EXR_GET_TILE_LEVEL_MODE(t))), rounding(unsigned(EXR_GET_TILE_ROUND_MODE(t)))
    {
    }
    unsigned levels, rounding;
};

template <size_t N>
std::vector<std::string> namesOf(const CodeField (&fields)[N])
{
    std::vector<std::string> names;
    for (const CodeField& f : fields) names.push_back(f.name);
    return names;
}

InfoValue timeCode(const exr_attr_timecode_t& t)
{
    const Imf::TimeCode c(t.time_and_flags, t.user_data);
    return record(namesOf(timeCodeFields),
                  {number(c.hours()), number(c.minutes()), number(c.seconds()), number(c.frame()),
                   number(c.dropFrame()), number(c.colorFrame()), number(c.fieldPhase()), number(c.bgf0()),
                   number(c.bgf1()), number(c.bgf2()), number(c.userData())});
}

InfoValue keyCode(const exr_attr_keycode_t& k)
{
    return record(namesOf(keyCodeFields),
                  {number(k.film_mfc_code), number(k.film_type), number(k.prefix), number(k.count),
                   number(k.perf_offset), number(k.perfs_per_frame), number(k.perfs_per_count)});
}

InfoValue chromaticities(const exr_attr_chromaticities_t& c)
{
    return record({std::begin(chromaticityFields), std::end(chromaticityFields)}, {row({c.red_x, c.red_y}), row({c.green_x, c.green_y}),
                                                      row({c.blue_x, c.blue_y}), row({c.white_x, c.white_y})});
}

// An attribute as its type name and bytes, the form halfsave takes back
// for any type.
InfoValue raw(const exr_attribute_t& a, const uint8_t* data, size_t n)
{
    return record({"Type", "Bytes"}, {text(std::string(a.type_name, size_t(a.type_name_length))), bytes(data, n, {1, n})});
}

// An attribute by its stored bytes: its type name and bytes, but the
// standard deepImageState, one byte, by its state's name, whichever form
// the library gives it in.
InfoValue stored(const exr_attribute_t& a, const uint8_t* data, size_t n)
{
    if (std::strcmp(a.name, "deepImageState") == 0 && std::strcmp(a.type_name, "deepImageState") == 0 && n == 1)
        return named(deepStates, data[0]);
    return raw(a, data, n);
}

// A type that the core does not know: the bytes it kept.
InfoValue opaque(const exr_attribute_t& a)
{
    const exr_attr_opaquedata_t& o = *a.opaque;
    const uint8_t* data = static_cast<const uint8_t*>(o.packed_data);
    return stored(a, data, o.size > 0 && data ? size_t(o.size) : 0);
}

// Where the file's own bytes of a part's attributes lie.
struct PartBytes {
    ByteSource& source;
    const std::vector<StoredAttribute>& attributes;
};

// A type that a later core parses into a form this code does not know:
// its bytes as the file stores them, never the core's.
InfoValue fromFile(const exr_attribute_t& a, const PartBytes& part)
{
    for (const StoredAttribute& s : part.attributes) {
        if (s.name != a.name) continue;
        std::vector<uint8_t> data(size_t(s.size));
        if (part.source.readAt(data.data(), s.size, s.at) != int64_t(s.size)) break;
        return stored(a, data.data(), data.size());
    }
    throw std::runtime_error(std::string("its attribute \"") + std::string(a.name, size_t(a.name_length)) +
                             "\" cannot be read");  // escaped where the reason shows it
}

void putInt(std::vector<uint8_t>& out, int32_t v)
{
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(uint32_t(v) >> (8 * k)));
}

// A string or string vector as text, or, where a text holds a NUL, which
// no host text given to halfsave may, as its type and bytes as stored.
InfoValue texts(const exr_attribute_t& a)
{
    if (a.type == EXR_ATTR_STRING)
        return holdsNul(*a.string) ? raw(a, reinterpret_cast<const uint8_t*>(a.string->str), size_t(a.string->length))
                                   : text(fileText(*a.string));
    InfoValue v;
    v.kind = InfoValue::Kind::texts;
    std::vector<uint8_t> packed;
    bool nul = false;
    for (int32_t k = 0; k < a.stringvector->n_strings; ++k) {
        const exr_attr_string_t& s = a.stringvector->strings[k];
        v.texts.push_back(fileText(s));
        nul |= holdsNul(s);
        putInt(packed, s.length);
        packed.insert(packed.end(), v.texts.back().begin(), v.texts.back().end());
    }
    return nul ? raw(a, packed.data(), packed.size()) : v;
}

#if HALFEXR_OPENEXR_HAS_BYTES
// bytes, as the file stores them: the type hint's length, the hint and the
// bytes.
InfoValue bytesValue(const exr_attribute_t& a)
{
    const exr_attr_bytes_t& b = *a.bytes;
    std::vector<uint8_t> out;
    putInt(out, int32_t(b.hint_length));
    if (b.type_hint) out.insert(out.end(), b.type_hint, b.type_hint + b.hint_length);
    if (b.data) out.insert(out.end(), b.data, b.data + b.size);
    return raw(a, out.data(), out.size());
}
#endif

// The types that a part's layout uses (a channel list, a compression, a
// line order, a tile description) and an envmap, under a name of their
// own: their
// bytes, as the file holds them, so that halfsave writes them back with
// their type (as text they would come back as strings).
InfoValue layoutTypeBytes(const exr_attribute_t& a)
{
    std::vector<uint8_t> out;
    if (a.type == EXR_ATTR_CHLIST) {
        for (int k = 0; k < a.chlist->num_channels; ++k) {
            const exr_attr_chlist_entry_t& c = a.chlist->entries[k];
            out.insert(out.end(), c.name.str, c.name.str + (c.name.length > 0 ? c.name.length : 0));
            out.push_back(0);
            putInt(out, int32_t(c.pixel_type));
            out.insert(out.end(), {c.p_linear, 0, 0, 0});
            putInt(out, c.x_sampling);
            putInt(out, c.y_sampling);
        }
        out.push_back(0);
    } else if (a.type == EXR_ATTR_TILEDESC) {
        putInt(out, int32_t(a.tiledesc->x_size));
        putInt(out, int32_t(a.tiledesc->y_size));
        out.push_back(a.tiledesc->level_and_round);
    } else {
        out.push_back(a.uc);
    }
    return raw(a, out.data(), out.size());
}

InfoValue value(const exr_attribute_t& a, const PartBytes& part)
{
    const bool asBytes = a.type == EXR_ATTR_CHLIST || a.type == EXR_ATTR_COMPRESSION || a.type == EXR_ATTR_LINEORDER ||
                         a.type == EXR_ATTR_TILEDESC || (a.type == EXR_ATTR_ENVMAP && std::strcmp(a.name, "envmap") != 0);
    if (asBytes) return layoutTypeBytes(a);  // the layout's own are fields of their own
    // A standard name that a writer stored under another type (an int
    // deepImageState, a double expTime): its type and bytes, which halfsave
    // writes back as they are, where its value would go back in the
    // standard type.
    const exrNames::Standard* known = exrNames::standardNamed(a.name);
    if (known && std::strcmp(a.type_name, exrNames::storedType(known->kind)) != 0) return fromFile(a, part);
    switch (a.type) {
    case EXR_ATTR_BOX2I:
        return ints({double(a.box2i->min.x), double(a.box2i->min.y), double(a.box2i->max.x), double(a.box2i->max.y)});
    case EXR_ATTR_BOX2F: return singles({a.box2f->min.x, a.box2f->min.y, a.box2f->max.x, a.box2f->max.y});
    case EXR_ATTR_CHROMATICITIES: return chromaticities(*a.chromaticities);
    case EXR_ATTR_DOUBLE: return number(a.d);
    case EXR_ATTR_ENVMAP: return named(envmaps, a.uc);
    case EXR_ATTR_FLOAT: return singles({a.f});
    case EXR_ATTR_FLOAT_VECTOR: {
        // A column, which tells it from a v2f, v3f or box2f.
        const size_t n = a.floatvector->length > 0 ? size_t(a.floatvector->length) : 0;
        return as(InfoValue::Class::single, numbers(std::vector<double>(a.floatvector->arr, a.floatvector->arr + n), n, 1));
    }
    case EXR_ATTR_INT: return ints({double(a.i)});
    case EXR_ATTR_KEYCODE: return keyCode(*a.keycode);
    case EXR_ATTR_M33F: return matrix(a.m33f->m, 3);
    case EXR_ATTR_M33D: return matrix(a.m33d->m, 3);
    case EXR_ATTR_M44F: return matrix(a.m44f->m, 4);
    case EXR_ATTR_M44D: return matrix(a.m44d->m, 4);
    case EXR_ATTR_PREVIEW: {
        // The host's H x W x 4 array: element (r, c, k) is byte k of the
        // preview's pixel (c, r).
        const size_t w = a.preview->width, h = a.preview->height;
        std::vector<uint8_t> planes(w * h * 4);
        for (size_t r = 0; r < h; ++r)
            for (size_t c = 0; c < w; ++c)
                for (size_t k = 0; k < 4; ++k) planes[r + c * h + k * w * h] = a.preview->rgba[(r * w + c) * 4 + k];
        return record({"Width", "Height", "Pixels"},
                      {number(double(w)), number(double(h)), bytes(planes.data(), planes.size(), {h, w, 4})});
    }
    case EXR_ATTR_RATIONAL: return record({"Numerator", "Denominator"}, {number(a.rational->num), number(a.rational->denom)});
    case EXR_ATTR_STRING:
    case EXR_ATTR_STRING_VECTOR: return texts(a);
    case EXR_ATTR_TIMECODE: return timeCode(*a.timecode);
    case EXR_ATTR_V2I: return ints({double(a.v2i->x), double(a.v2i->y)});
    case EXR_ATTR_V2F: return singles({a.v2f->x, a.v2f->y});
    case EXR_ATTR_V2D: return row({a.v2d->x, a.v2d->y});
    case EXR_ATTR_V3I: return ints({double(a.v3i->x), double(a.v3i->y), double(a.v3i->z)});
    case EXR_ATTR_V3F: return singles({a.v3f->x, a.v3f->y, a.v3f->z});
    case EXR_ATTR_V3D: return row({a.v3d->x, a.v3d->y, a.v3d->z});
#if HALFEXR_CORE_HAS_DEEP_IMAGE_STATE
    case EXR_ATTR_DEEP_IMAGE_STATE: return stored(a, &a.uc, 1);
#endif
#if HALFEXR_OPENEXR_HAS_BYTES
    case EXR_ATTR_BYTES: return bytesValue(a);
#endif
    case EXR_ATTR_OPAQUE: return opaque(a);
    default: return fromFile(a, part);
    }
}

// The attributes that have fields of their own.
bool hasItsOwnField(const char* name)
{
    const OwnedAttribute* owned = ownedAttributeNamed(name);
    return owned && owned->infoField;
}

void box(const exr_attr_box2i_t& b, int64_t out[4])
{
    out[0] = b.min.x;
    out[1] = b.min.y;
    out[2] = b.max.x;
    out[3] = b.max.y;
}

bool describePart(exr_const_context_t context, int part, const PartBytes& bytes, PartInfo& info, Reason& reason)
{
    exr_storage_t storage;
    const exr_attr_chlist_t* channels = nullptr;
    exr_attr_box2i_t data, display;
    exr_attr_v2f_t centre;
    float aspect = 1;
    if (exr_get_storage(context, part, &storage) != EXR_ERR_SUCCESS ||
        exr_get_channels(context, part, &channels) != EXR_ERR_SUCCESS || !channels ||
        exr_get_data_window(context, part, &data) != EXR_ERR_SUCCESS ||
        exr_get_display_window(context, part, &display) != EXR_ERR_SUCCESS ||
        exr_get_pixel_aspect_ratio(context, part, &aspect) != EXR_ERR_SUCCESS) {
        reason.format("its part %d lacks a required attribute", part + 1);
        return false;
    }
    info.pixelAspectRatio = aspect;
    float width = 1;
    if (exr_get_screen_window_center(context, part, &centre) != EXR_ERR_SUCCESS ||
        exr_get_screen_window_width(context, part, &width) != EXR_ERR_SUCCESS) {
        reason.format("its part %d lacks its screen window", part + 1);
        return false;
    }
    info.type = nameOf(partTypes, unsigned(storage));
    const char* name = nullptr;
    if (exr_get_name(context, part, &name) == EXR_ERR_SUCCESS && name) info.name = name;
    box(data, info.dataWindow);
    box(display, info.displayWindow);
    info.width = int64_t(data.max.x) - data.min.x + 1;
    info.height = int64_t(data.max.y) - data.min.y + 1;
    std::vector<std::string> names;
    for (int k = 0; k < channels->num_channels; ++k) {
        const exr_attr_chlist_entry_t& c = channels->entries[k];
        const char* type = nameOf(pixelTypes, unsigned(c.pixel_type), "uint");
        info.channels.push_back(ChannelInfo{fileText(c.name), type, c.x_sampling, c.y_sampling, c.p_linear != 0});
        names.push_back(info.channels.back().name);
    }
    info.layers = namedLayers(names, defaultView(context, part));
    const exr_attribute_t* compression = nullptr;
    const exr_attribute_t* order = nullptr;
    if (exr_get_attribute_by_name(context, part, "compression", &compression) != EXR_ERR_SUCCESS || !compression ||
        exr_get_attribute_by_name(context, part, "lineOrder", &order) != EXR_ERR_SUCCESS || !order) {
        reason.format("its part %d lacks its compression or line order", part + 1);
        return false;
    }
    info.compression = nameOf(compressions, compression->uc);
    info.lineOrder = nameOf(lineOrders, order->uc);
    info.screenWindowCenter[0] = centre.x;
    info.screenWindowCenter[1] = centre.y;
    info.screenWindowWidth = width;
    const exr_attribute_t* tiles = nullptr;
    if (exr_get_attribute_by_name(context, part, "tiles", &tiles) == EXR_ERR_SUCCESS && tiles &&
        tiles->type == EXR_ATTR_TILEDESC && tiles->tiledesc) {
        info.tiled = true;
        info.tileWidth = tiles->tiledesc->x_size;
        info.tileHeight = tiles->tiledesc->y_size;
        const TileModes modes(*tiles->tiledesc);
        info.levelMode = nameOf(levelModes, modes.levels);
        info.roundingMode = nameOf(roundingModes, modes.rounding);
        int32_t across = 1, down = 1;
        if (exr_get_tile_levels(context, part, &across, &down) == EXR_ERR_SUCCESS) {
            info.levels[0] = across;
            info.levels[1] = down;
        }
    }
    int32_t count = 0;
    if (exr_get_attribute_count(context, part, &count) != EXR_ERR_SUCCESS) count = 0;
    for (int32_t k = 0; k < count; ++k) {
        const exr_attribute_t* a = nullptr;
        if (exr_get_attribute_by_index(context, part, EXR_ATTR_LIST_FILE_ORDER, k, &a) != EXR_ERR_SUCCESS || !a ||
            hasItsOwnField(a->name))
            continue;
        info.attributeNames.push_back(std::string(a->name, size_t(a->name_length)));
        info.attributeValues.push_back(value(*a, bytes));
    }
    return true;
}

}  // namespace

Outcome readExrInfo(const char* name, ExrInfo& info) noexcept
{
    std::unique_ptr<FileBytes> bytes;
    const Outcome opened = guarded([&](Outcome& outcome) {
        bytes = std::make_unique<FileBytes>();
        if (!bytes->open(name, outcome.reason)) outcome.failure = Failure::readFailed;
    });
    return opened.ok() ? readExrInfo(*bytes, name, info) : opened;
}

Outcome readExrInfo(ByteSource& source, const char* name, ExrInfo& info) noexcept
{
    info = ExrInfo();
    const ShownName shown(name);
    Outcome outcome = guarded([&](Outcome& described) {
        CoreFile file;
        int parts = 0;
        if (!file.open(source, shown.text, described.reason) || exr_get_count(file.context(), &parts) != EXR_ERR_SUCCESS) {
            described.failure = file.failure();
            return;
        }
        info.fileSize = source.size();
        unsigned char flags = 0;
        info.multiPart = source.readAt(&flags, 1, 5) == 1 && (flags & 0x10);
        info.parts.resize(size_t(parts));
        for (int p = 0; p < parts; ++p)
            if (!describePart(file.context(), p, PartBytes{source, file.spans().attributes[size_t(p)]},
                              info.parts[size_t(p)], described.reason)) {
                described.failure = Failure::damaged;
                return;
            }
        // Tables cut short count their lost entries as missing chunks.
        ChunkCensus census;
        census.take(file.context(), source, file.spans().tablesBegin);
        for (int p = 0; p < parts && p < census.parts(); ++p) info.parts[size_t(p)].missingChunks = census.missingCount(p);
    });
    if (!outcome.ok()) info = ExrInfo();
    return outcome;
}

std::vector<std::string> fieldNames(const std::vector<std::string>& names)
{
    constexpr size_t longest = 63;  // the hosts' namelengthmax
    std::vector<std::string> fields;
    std::unordered_set<std::string> taken;
    std::unordered_map<std::string, int> untried;
    for (const std::string& name : names) {
        std::string field;
        for (char c : name) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
            field += ok ? c : '_';
        }
        if (field.empty() || !((field[0] >= 'a' && field[0] <= 'z') || (field[0] >= 'A' && field[0] <= 'Z')))
            field = "x" + field;
        field.resize(std::min(field.size(), longest));
        // Each stem and suffix width (name_2 ... name_9, nam_10 ... nam_99)
        // remembers the first number not yet tried, so that every taken
        // name is passed over once in all: linear in the count, where
        // trying from _2 each time took 14.7 s for 3000 names that share
        // their first 63 characters.
        const std::string base = field;
        for (int n = 2; taken.count(field);) {
            const size_t digits = std::to_string(n).size();
            const std::string stem = base.substr(0, longest - 1 - digits);
            int& next = untried[stem + '\0' + char('0' + digits)];
            if (next < n) next = n;
            while (std::to_string(next).size() == digits && taken.count(stem + "_" + std::to_string(next))) ++next;
            if (std::to_string(next).size() == digits) field = stem + "_" + std::to_string(next++);
            else n = next;
        }
        taken.insert(field);
        fields.push_back(field);
    }
    return fields;
}
