// The caching entries of GL ES 1's lighting, fog, material and texture environment. Float
// and fixed variants share tagged slots; enum parameters are cached as integers.
#include "engine/gx/gl/gl_state_record.h"

namespace zu {
namespace {

// Where one parameter lives: a tagged slot of n components, or an integer.
struct Slot {
    // The two forms exclude each other: Changed looks at integer first, then at tagged. A default
    // Slot has neither and means "not cached", so its call goes to the driver.
    gl::Tagged* tagged = nullptr;
    // How many values Changed reads from the caller's array, so it must not exceed what GL defines
    // for the parameter. The integer form leaves it at 0 and reads one value.
    int32_t count = 0;
    int32_t* integer = nullptr;
};

// Compares and records in one step: a true result means the slot may already hold the new values,
// so the caller must then make the driver call or record and driver drift apart. T picks the
// StoreTagged overload, float or 32-bit integer.
template <typename T>
bool Changed(const Slot& slot, const T* values) {
    // Enums arrive unscaled in each variant, so a plain cast makes them comparable: GL_MODULATE is
    // 8448 as an integer and 8448.0f as a float, and both store 8448. A mode set through glTexEnvf
    // and repeated through glTexEnvi is therefore dropped.
    if (slot.integer) return gl::Store({slot.integer}, {static_cast<int32_t>(values[0])});
    if (slot.tagged) return gl::StoreTagged(*slot.tagged, slot.count, values);
    // Without a slot nothing is known about the driver's value, so the call counts as a change.
    // Unknown names take this way too, which leaves GL to report its own error for them.
    return true;
}

// vector tells whether the caller passed an array. The scalar entry points pass the address of one
// value, so a four-component slot must not be returned to them: Changed would read three values
// past it.
Slot FogSlot(GLenum name, bool vector) {
    gl::StateRecord* r = gl::Cached();
    if (!r) return {};
    switch (name) {
        case GL_FOG_DENSITY: return {&r->fogDensity, 1};
        case GL_FOG_START: return {&r->fogStart, 1};
        case GL_FOG_END: return {&r->fogEnd, 1};
        case GL_FOG_MODE: return {nullptr, 0, &r->fogMode};
        // A colour through the scalar call gets the empty slot and goes to the driver uncompared.
        case GL_FOG_COLOR: return vector ? Slot{&r->fogColour, 4} : Slot{};
        default: return {};
    }
}

// The two-side flag is accepted in both the scalar and the array form, but the ambient colour only
// as an array of four.
Slot LightModelSlot(GLenum name, bool vector) {
    gl::StateRecord* r = gl::Cached();
    if (!r) return {};
    if (name == GL_LIGHT_MODEL_TWO_SIDE) return {&r->lightModelTwoSide, 1};
    if (name == GL_LIGHT_MODEL_AMBIENT && vector) return {&r->lightModelAmbient, 4};
    return {};
}

Slot LightSlot(GLenum light, GLenum name, bool vector) {
    gl::StateRecord* r = gl::Cached();
    // Light names are consecutive, so GL_LIGHT0 + 3 gives index 3. A name below GL_LIGHT0 gives a
    // negative index, and the next line turns both ends of the range away before the array is
    // touched.
    int32_t i = static_cast<int32_t>(light) - GL_LIGHT0;
    if (!r || i < 0 || i >= gl::kMaxLights) return {};
    gl::Light& l = r->light[i];
    // One-component parameters come first because the scalar and array calls share them. Names not
    // matched here go on to the array-only switch below.
    switch (name) {
        case GL_SPOT_EXPONENT: return {&l.spotExponent, 1};
        case GL_SPOT_CUTOFF: return {&l.spotCutoff, 1};
        case GL_CONSTANT_ATTENUATION: return {&l.constant, 1};
        case GL_LINEAR_ATTENUATION: return {&l.linear, 1};
        case GL_QUADRATIC_ATTENUATION: return {&l.quadratic, 1};
        default: break;
    }
    // From here on the slots hold three or four components, which a scalar caller cannot supply.
    if (!vector) return {};
    switch (name) {
        case GL_AMBIENT: return {&l.ambient, 4};
        case GL_DIFFUSE: return {&l.diffuse, 4};
        case GL_SPECULAR: return {&l.specular, 4};
        case GL_POSITION: return {&l.position, 4};
        case GL_SPOT_DIRECTION: return {&l.spotDirection, 3};
        default: return {};
    }
}

// Shininess is the one parameter with a scalar form. GL_AMBIENT_AND_DIFFUSE has no slot of its
// own; MaterialChanged splits it into two lookups before it gets here.
Slot MaterialSlot(GLenum name, bool vector) {
    gl::StateRecord* r = gl::Cached();
    if (!r) return {};
    if (name == GL_SHININESS) return {&r->materialShininess, 1};
    if (!vector) return {};
    switch (name) {
        case GL_AMBIENT: return {&r->materialAmbient, 4};
        case GL_DIFFUSE: return {&r->materialDiffuse, 4};
        case GL_SPECULAR: return {&r->materialSpecular, 4};
        case GL_EMISSION: return {&r->materialEmission, 4};
        default: return {};
    }
}

// Used by the array entry points only. The scalar ones go straight to MaterialSlot, as the
// combined name needs four components.
template <typename T>
bool MaterialChanged(GLenum name, const T* values) {
    // Both slots are checked and set; one difference sends the call.
    if (name == GL_AMBIENT_AND_DIFFUSE && gl::Cached()) {
        // Both results are taken before the || because short-circuiting would skip the second
        // store. If ambient and diffuse went from A and D to X with only ambient recorded, a later
        // diffuse D would look unchanged and be dropped while the driver still held X.
        bool ambient = Changed(MaterialSlot(GL_AMBIENT, true), values);
        bool diffuse = Changed(MaterialSlot(GL_DIFFUSE, true), values);
        return ambient || diffuse;
    }
    return Changed(MaterialSlot(name, true), values);
}

// The texture environment belongs to the active unit, so the same name leads to a different slot
// after a unit switch.
Slot TexEnvSlot(GLenum target, GLenum name, bool vector) {
    gl::StateRecord* r = gl::Cached();
    // A zero-based index here, not a GL_TEXTURE0 + n name. It is checked against unitCount below,
    // and other targets than GL_TEXTURE_ENV are passed on uncached.
    int32_t u = gl::Layer().activeUnit;
    if (!r || target != GL_TEXTURE_ENV || u < 0 || u >= r->unitCount) return {};
    gl::TexEnv& e = r->unit[u].env;
    switch (name) {
        case GL_RGB_SCALE: return {&e.rgbScale, 1};
        case GL_ALPHA_SCALE: return {&e.alphaScale, 1};
        case GL_TEXTURE_ENV_MODE: return {nullptr, 0, &e.mode};
        case GL_COMBINE_RGB: return {nullptr, 0, &e.combineRgb};
        case GL_COMBINE_ALPHA: return {nullptr, 0, &e.combineAlpha};
        case GL_TEXTURE_ENV_COLOR: return vector ? Slot{&e.colour, 4} : Slot{};
        default: break;
    }
    // The order fixes the layout of the source array: RGB sources in 0 to 2, alpha in 3 to 5, so
    // GL_SRC1_ALPHA is source[4]. kOperands must keep the same order for operand.
    static constexpr GLenum kSources[6] = {GL_SRC0_RGB, GL_SRC1_RGB, GL_SRC2_RGB, GL_SRC0_ALPHA, GL_SRC1_ALPHA,
                                           GL_SRC2_ALPHA};
    static constexpr GLenum kOperands[6] = {GL_OPERAND0_RGB,   GL_OPERAND1_RGB,   GL_OPERAND2_RGB,
                                            GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA};
    if (int32_t i = gl::IndexOf(kSources, name); i >= 0) return {nullptr, 0, &e.source[i]};
    if (int32_t i = gl::IndexOf(kOperands, name); i >= 0) return {nullptr, 0, &e.operand[i]};
    return {};
}

}  // namespace

// The scalar entry points hand Changed the address of their own argument, which is why they ask
// for a slot with vector false.
void ZuGLFogf(GLenum name, GLfloat value) {
    if (!Changed(FogSlot(name, false), &value)) return;
    ZU_DRIVER(glFogf)(name, value);
}
void ZuGLFogx(GLenum name, GLfixed value) {
    if (!Changed(FogSlot(name, false), &value)) return;
    ZU_DRIVER(glFogx)(name, value);
}
// A null array skips the comparison, which would dereference it, and goes to the driver as it is.
// The other array entry points below do the same.
void ZuGLFogfv(GLenum name, const GLfloat* values) {
    if (values && !Changed(FogSlot(name, true), values)) return;
    ZU_DRIVER(glFogfv)(name, values);
}
void ZuGLFogxv(GLenum name, const GLfixed* values) {
    if (values && !Changed(FogSlot(name, true), values)) return;
    ZU_DRIVER(glFogxv)(name, values);
}

void ZuGLLightModelf(GLenum name, GLfloat value) {
    if (!Changed(LightModelSlot(name, false), &value)) return;
    ZU_DRIVER(glLightModelf)(name, value);
}
void ZuGLLightModelx(GLenum name, GLfixed value) {
    if (!Changed(LightModelSlot(name, false), &value)) return;
    ZU_DRIVER(glLightModelx)(name, value);
}
void ZuGLLightModelfv(GLenum name, const GLfloat* values) {
    if (values && !Changed(LightModelSlot(name, true), values)) return;
    ZU_DRIVER(glLightModelfv)(name, values);
}
void ZuGLLightModelxv(GLenum name, const GLfixed* values) {
    if (values && !Changed(LightModelSlot(name, true), values)) return;
    ZU_DRIVER(glLightModelxv)(name, values);
}

// Light and name together choose the slot, so equal values for two lights are compared separately.
void ZuGLLightf(GLenum light, GLenum name, GLfloat value) {
    if (!Changed(LightSlot(light, name, false), &value)) return;
    ZU_DRIVER(glLightf)(light, name, value);
}
void ZuGLLightx(GLenum light, GLenum name, GLfixed value) {
    if (!Changed(LightSlot(light, name, false), &value)) return;
    ZU_DRIVER(glLightx)(light, name, value);
}
void ZuGLLightfv(GLenum light, GLenum name, const GLfloat* values) {
    if (values && !Changed(LightSlot(light, name, true), values)) return;
    ZU_DRIVER(glLightfv)(light, name, values);
}
void ZuGLLightxv(GLenum light, GLenum name, const GLfixed* values) {
    if (values && !Changed(LightSlot(light, name, true), values)) return;
    ZU_DRIVER(glLightxv)(light, name, values);
}

// Only shininess can be dropped here; other names get an empty slot and reach the driver.
void ZuGLMaterialf(GLenum face, GLenum name, GLfloat value) {
    if (!Changed(MaterialSlot(name, false), &value)) return;
    ZU_DRIVER(glMaterialf)(face, name, value);
}
void ZuGLMaterialx(GLenum face, GLenum name, GLfixed value) {
    if (!Changed(MaterialSlot(name, false), &value)) return;
    ZU_DRIVER(glMaterialx)(face, name, value);
}
// Goes through MaterialChanged so that GL_AMBIENT_AND_DIFFUSE updates the same two slots that the
// separate ambient and diffuse calls use.
void ZuGLMaterialfv(GLenum face, GLenum name, const GLfloat* values) {
    if (values && !MaterialChanged(name, values)) return;
    ZU_DRIVER(glMaterialfv)(face, name, values);
}
void ZuGLMaterialxv(GLenum face, GLenum name, const GLfixed* values) {
    if (values && !MaterialChanged(name, values)) return;
    ZU_DRIVER(glMaterialxv)(face, name, values);
}

// Modes, combiners, sources and operands are enums even in this float form, and are compared as
// integers.
void ZuGLTexEnvf(GLenum target, GLenum name, GLfloat value) {
    if (!Changed(TexEnvSlot(target, name, false), &value)) return;
    ZU_DRIVER(glTexEnvf)(target, name, value);
}
void ZuGLTexEnvi(GLenum target, GLenum name, GLint value) {
    if (!Changed(TexEnvSlot(target, name, false), &value)) return;
    ZU_DRIVER(glTexEnvi)(target, name, value);
}
void ZuGLTexEnvx(GLenum target, GLenum name, GLfixed value) {
    if (!Changed(TexEnvSlot(target, name, false), &value)) return;
    ZU_DRIVER(glTexEnvx)(target, name, value);
}
void ZuGLTexEnvfv(GLenum target, GLenum name, const GLfloat* values) {
    if (values && !Changed(TexEnvSlot(target, name, true), values)) return;
    ZU_DRIVER(glTexEnvfv)(target, name, values);
}
void ZuGLTexEnviv(GLenum target, GLenum name, const GLint* values) {
    if (values && !Changed(TexEnvSlot(target, name, true), values)) return;
    ZU_DRIVER(glTexEnviv)(target, name, values);
}
void ZuGLTexEnvxv(GLenum target, GLenum name, const GLfixed* values) {
    if (values && !Changed(TexEnvSlot(target, name, true), values)) return;
    ZU_DRIVER(glTexEnvxv)(target, name, values);
}

}  // namespace zu
