// DProgram: a GLSL program linked from a vertex and a fragment shader, compiled from
// sources or loaded from shader binaries, with fixed attribute locations (pos 0, normal 1,
// color 2, texCoord0 3, texCoord1 4) and the tables of its active uniforms (sorted by
// location, arrays expanded element by element) and attributes. DProgramManager keeps the
// registry of live programs and the built-in shader pair. Game thread only.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/object.h"

namespace qmt::microedition::lcdui {

class DProgram;
using DProgramPtr = lang::DPtr<DProgram>;

class DProgram final : public lang::DObject {
public:
    struct Entry {
        char* name;  // own copy
        int32_t location;
        int32_t glType;
        int16_t first = 0, second = -1;
    };
    // count, capacity and block; grows to max(count + 1, 2 x capacity).
    class Table {
    public:
        Table() = default;
        ~Table() { clear(); }
        Table(const Table&) = delete;
        Table& operator=(const Table&) = delete;
        void add(const char* name, int32_t location, int32_t glType);
        void clear();
        void sortByLocation();
        int32_t count() const { return count_; }
        const Entry& at(int32_t i) const { return entries_[i]; }

    private:
        Entry* entries_ = nullptr;
        int32_t count_ = 0, capacity_ = 0;
    };

    ~DProgram() override;
    QMT_CLASS_NAME(DProgram)
    // Equal when the GL program names are.
    bool equals(const lang::DObject* other) const override;

    static bool isSupported();
    static bool isCompilerAvailable();
    // GL_VERSION's major number ("OpenGL ES-CM 1.1" gives 1); DIllegalStateException for a
    // text that is no GL ES version.
    static int32_t parseVersionMajor(const char* version);
    static DProgramPtr fromSources(const lang::DStringPtr& vertex, const lang::DStringPtr& fragment);
    static DProgramPtr fromBinaries(const lang::DbyteArrayPtr& vertex, const lang::DbyteArrayPtr& fragment,
                                    int32_t format);
    // Shader and program names held now by the name allocation.
    static int32_t liveShaderNames();
    static int32_t liveProgramNames();

    const Table& uniforms() const { return uniforms_; }
    const Table& attributes() const { return attributes_; }
    uint32_t glProgram() const { return glProgram_; }
    lang::WeakDelegate1<DProgram*> destroyHook{};

private:
    DProgram() = default;
    void build();
    uint32_t makeShader(uint32_t type, const lang::DStringPtr& source, const lang::DbyteArrayPtr& binary);
    void readTable(bool uniforms);

    lang::DStringPtr vertexSource_, fragmentSource_;
    lang::DbyteArrayPtr vertexBinary_, fragmentBinary_;
    int32_t binaryFormat_ = 0;
    uint32_t vertexShader_ = 0, fragmentShader_ = 0, glProgram_ = 0;
    Table uniforms_, attributes_;
};

namespace DProgramManager {

inline constexpr int32_t kBinaryFormat = 37808;

DProgramPtr createFromSources(const lang::DStringPtr& vertex, const lang::DStringPtr& fragment);
DProgramPtr createFromBinaries(const lang::DbyteArrayPtr& vertex, const lang::DbyteArrayPtr& fragment,
                               int32_t format);
lang::DStringPtr getVertexSource();
lang::DStringPtr getFragmentSource();
lang::DbyteArrayPtr getVertexBinary();
lang::DbyteArrayPtr getFragmentBinary();
int32_t getBinaryFormat();
// Programs registered now.
int32_t registeredCount();

}  // namespace DProgramManager

}  // namespace qmt::microedition::lcdui
