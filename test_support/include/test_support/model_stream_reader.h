// Test support: reads a model stream back into plain records, failing the test on any structural error.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// The five arrays appear in the stream in this field order, each as a 32-bit element count
// followed by the raw elements.
struct StreamMesh {
    std::vector<float> vertices, normals, uvs;
    std::vector<uint8_t> faceBytes;
    std::vector<int32_t> indices;
};

struct StreamInstance {
    std::u16string mesh, material;
    std::array<float, 16> matrix;
};

// Materials and meshes are keyed by name, so a repeated name keeps only its last record and the
// maps hold them in name order; instances keep their stream order.
struct ModelStream {
    uint32_t header = 0;
    std::u16string info;
    std::map<std::u16string, std::u16string> materials;
    std::vector<StreamInstance> instances;
    std::map<std::u16string, StreamMesh> meshes;
};

class ModelStreamReader {
public:
    explicit ModelStreamReader(const std::string& bytes) : bytes_(bytes) {}

    // The layout is a header word, the info string, then three counted sections: materials,
    // instances, meshes. Each loop stops once a read has run short. Errors become test failures,
    // not exceptions, and the partly filled model is still returned.
    ModelStream read() {
        ModelStream model;
        model.header = u32();
        model.info = string();
        for (uint32_t n = u32(); n > 0 && ok(); --n) {
            auto name = string();
            model.materials[name] = string();
        }
        for (uint32_t n = u32(); n > 0 && ok(); --n) {
            StreamInstance instance;
            instance.mesh = string();
            instance.material = string();
            // Sixteen floats of 4 bytes each are read raw, in host byte order.
            take(instance.matrix.data(), 64);
            model.instances.push_back(instance);
        }
        for (uint32_t n = u32(); n > 0 && ok(); --n) {
            auto name = string();
            StreamMesh mesh;
            mesh.vertices = array<float>();
            mesh.normals = array<float>();
            mesh.uvs = array<float>();
            mesh.faceBytes = array<uint8_t>();
            mesh.indices = array<int32_t>();
            model.meshes[name] = mesh;
        }
        EXPECT_TRUE(ok()) << "stream ends early";
        EXPECT_EQ(at_, bytes_.size()) << "bytes after the last mesh";
        return model;
    }

private:
    bool ok() const { return !short_; }
    void take(void* out, size_t n) {
        if (n == 0)
            return;
        // Compares n with the bytes left instead of computing at_ + n, so a huge n cannot
        // overflow. A short read leaves `out` untouched and moves to the end, so every later read
        // fails too.
        if (n > bytes_.size() - at_) {
            short_ = true;
            at_ = bytes_.size();
            return;
        }
        std::memcpy(out, bytes_.data() + at_, n);
        at_ += n;
    }
    uint32_t u32() {
        uint32_t v = 0;
        take(&v, 4);
        return v;
    }
    template <typename T> std::vector<T> array() {
        const uint32_t n = u32();
        // The count is checked against the bytes left before allocating, so a corrupt count cannot
        // allocate a huge vector. For example, 10 floats with 36 bytes left gives 36 / 4 = 9 < 10,
        // so the read is short.
        if (n > (bytes_.size() - at_) / sizeof(T)) {
            short_ = true;
            return {};
        }
        std::vector<T> v(n);
        take(v.data(), n * sizeof(T));
        return v;
    }
    // A count of UTF-16 code units with no terminator.
    std::u16string string() {
        auto units = array<char16_t>();
        return std::u16string(units.begin(), units.end());
    }

    // Only a reference is held, so the bytes must outlive the reader.
    const std::string& bytes_;
    size_t at_ = 0;
    bool short_ = false;
};

// The stream re-encoded with its material and mesh records in name order: equal for two streams of the same model
// whatever the iteration order of the model's maps, and different as soon as any record or array byte differs.
inline std::string canonicalStream(const std::string& stream) {
    // A malformed stream adds test failures here, and the partial model is still encoded.
    const ModelStream model = ModelStreamReader(stream).read();
    std::string out;
    const auto raw = [&](const void* data, size_t size) { out.append(static_cast<const char*>(data), size); };
    // Sizes are cut to 32 bits, matching the counts that the reader accepts.
    const auto u32 = [&](size_t value) {
        const uint32_t v = static_cast<uint32_t>(value);
        raw(&v, 4);
    };
    const auto text = [&](const std::u16string& s) {
        u32(s.size());
        raw(s.data(), s.size() * 2);
    };
    const auto array = [&](const auto& v) {
        u32(v.size());
        raw(v.data(), v.size() * sizeof(v[0]));
    };
    u32(model.header);
    text(model.info);
    u32(model.materials.size());
    for (const auto& [name, content] : model.materials) {
        text(name);
        text(content);
    }
    u32(model.instances.size());
    for (const auto& instance : model.instances) {
        text(instance.mesh);
        text(instance.material);
        raw(instance.matrix.data(), 64);
    }
    u32(model.meshes.size());
    for (const auto& [name, mesh] : model.meshes) {
        text(name);
        array(mesh.vertices);
        array(mesh.normals);
        array(mesh.uvs);
        array(mesh.faceBytes);
        array(mesh.indices);
    }
    return out;
}
