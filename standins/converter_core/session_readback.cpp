/*
 * Reads back what a connector session holds by having the connector save its model to a scratch
 * file and parsing the bytes into a ModelStream. The layout parsed is a header word, the info
 * text, and then counted lists of materials, instances and meshes. StreamCursor does the reading
 * and throws on any record that would run past the end, while insertOnce rejects a repeated name.
 * Per-node instances are found by duplicating each node onto an unused scratch name and noting how
 * much VexoInstanceCount grows each time. The model is then saved and sliced from where the count
 * stood before.
 */
#include "session_readback.h"

#include "platform/utf8.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <unordered_set>

namespace standin {
namespace {

// Reads the little-endian values of a model stream from the front of a byte range, refusing to run past its end.
class StreamCursor {
public:
    explicit StreamCursor(std::string_view bytes) : bytes_(bytes) {}

    bool atEnd() const { return at_ == bytes_.size(); }

    void take(void* out, size_t count) {
        // This is compared as remaining bytes rather than at_ + count, so a huge count cannot
        // overflow; at_ never exceeds the size.
        if (count > bytes_.size() - at_)
            throw std::runtime_error("the model stream ends inside a record");
        // Skipped for zero bytes, so the possibly null data() of an empty vector is never handed
        // to memcpy.
        if (count > 0)
            std::memcpy(out, bytes_.data() + at_, count);
        at_ += count;
    }
    uint32_t u32() {
        uint32_t value = 0;
        take(&value, sizeof value);
        return value;
    }
    // A count, then that many elements.
    template <typename T> std::vector<T> array() {
        const uint32_t count = u32();
        // Checked before allocating, so a corrupt count fails at once. With 10 bytes left, 3
        // floats gives 3 > 10/4 = 2 and throws.
        if (count > (bytes_.size() - at_) / sizeof(T))
            throw std::runtime_error("the model stream ends inside a record");
        std::vector<T> values(count);
        take(values.data(), count * sizeof(T));
        return values;
    }
    std::u16string string() {
        // A string is a u32 unit count followed by that many UTF-16 units, with no terminator.
        const std::vector<char16_t> units = array<char16_t>();
        return std::u16string(units.begin(), units.end());
    }

private:
    std::string_view bytes_;
    size_t at_ = 0;
};

template <typename Value>
void insertOnce(std::map<std::u16string, Value>& records, std::u16string name, Value value, const char* what) {
    if (!records.emplace(std::move(name), std::move(value)).second)
        throw std::runtime_error(std::string("the model stream names a ") + what + " twice");
}

// A folder of its own under the system's temporary folder, removed with its contents at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vexo-readback-XXXXXX").string();
        // mkdtemp rewrites the trailing XXXXXX in place and creates the folder, which is why the
        // pattern is a mutable string.
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        path_ = pattern;
    }
    ~ScratchFolder() {
        // The error_code overload keeps the destructor from throwing; a folder that cannot be
        // removed is left behind.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::u16string scratchNodeName(const std::vector<std::u16string>& names) {
    const std::unordered_set<std::u16string> taken(names.begin(), names.end());
    std::u16string name = u"readback";
    // Appends '+' until the name clashes with no given node: if "readback" is taken, "readback+"
    // is tried next.
    while (taken.count(name))
        name += u'+';
    return name;
}

} // namespace

ModelStream parseModelStream(std::string_view bytes) {
    StreamCursor in(bytes);
    ModelStream model;
    model.header = in.u32();
    model.info = in.string();
    for (uint32_t n = in.u32(); n > 0; --n) {
        // The name is read on its own line because function arguments are evaluated in unspecified
        // order, and reading both in one call could swap name and content.
        std::u16string name = in.string();
        insertOnce(model.materials, std::move(name), in.string(), "material");
    }
    for (uint32_t n = in.u32(); n > 0; --n) {
        StreamInstance instance;
        instance.mesh = in.string();
        instance.material = in.string();
        // The matrix is copied as raw bytes, the full size of a Matrix4.
        in.take(instance.matrix.data(), sizeof instance.matrix);
        model.instances.push_back(std::move(instance));
    }
    for (uint32_t n = in.u32(); n > 0; --n) {
        std::u16string name = in.string();
        StreamMesh mesh;
        mesh.vertices = in.array<float>();
        mesh.normals = in.array<float>();
        mesh.uvs = in.array<float>();
        mesh.faceBytes = in.array<uint8_t>();
        mesh.indices = in.array<int32_t>();
        insertOnce(model.meshes, std::move(name), std::move(mesh), "mesh");
    }
    // Trailing bytes are an error, so a stream that parsed only partway is never accepted.
    if (!in.atEnd())
        throw std::runtime_error("the model stream goes on after its last mesh");
    return model;
}

ModelStream readBackModel(VexoHandle session) {
    const ScratchFolder folder;
    const std::filesystem::path file = folder.path() / "model.vexomesh";
    // The save call reports nothing; a missing file shows up as the open failing below.
    VexoSaveRawToFile(session, vexo::platform::utf8ToUtf16(file.string()).c_str());
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("the connector saved no model stream");
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // bad() rather than fail(), because reading to the end normally sets eofbit and failbit.
    if (in.bad())
        throw std::runtime_error("cannot read the saved model stream");
    return parseModelStream(bytes);
}

std::vector<std::vector<StreamInstance>> readBackNodeInstances(VexoHandle session,
                                                               const std::vector<std::u16string>& names) {
    const std::u16string scratch = scratchNodeName(names);
    const Matrix4 identity = identityMatrix();
    // Instances already in the session; the duplicates start at this index.
    const uint64_t before = VexoInstanceCount(session);
    std::vector<uint64_t> made;
    uint64_t count = before;
    for (const auto& name : names) {
        // Every node goes onto the same scratch name; a name the session does not know adds
        // nothing and lists empty.
        MaxDuplicateNode(session, name.c_str(), scratch.c_str(), identity.data());
        const uint64_t after = VexoInstanceCount(session);
        made.push_back(after - count);
        count = after;
    }
    // Saved while the scratch node exists so its instances are in the stream, then deleted.
    const ModelStream model = readBackModel(session);
    MaxDeleteNode(session, scratch.c_str());
    // A count mismatch would make the slicing below pick the wrong instances.
    if (model.instances.size() != count)
        throw std::runtime_error("the saved model does not hold every instance");

    // The duplicates are the last instances of the model, node by node.
    std::vector<std::vector<StreamInstance>> listed;
    // With before 5 and made {2, 0, 1}, node 0 gets instances 5 and 6, node 1 none, and node 2
    // instance 7.
    auto next = model.instances.begin() + static_cast<std::ptrdiff_t>(before);
    for (const uint64_t n : made) {
        listed.emplace_back(next, next + static_cast<std::ptrdiff_t>(n));
        next += static_cast<std::ptrdiff_t>(n);
    }
    return listed;
}

} // namespace standin
