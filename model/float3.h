#pragma once
// SFloat3: three 32-bit floats, used for unit normals, light vectors and colours in 0..1.
#include <cmath>
#include <cstdint>

struct SFloat3 {
    float x = 0, y = 0, z = 0;

    // Components from three bytes, unscaled (0..255).
    void fromBytes(const uint8_t* b) {
        x = b[0];
        y = b[1];
        z = b[2];
    }
    void subtractScalar(float s) { x -= s; y -= s; z -= s; }
    void divide(float s) { x /= s; y /= s; z /= s; }
    void scale(float s) { x *= s; y *= s; z *= s; }
    SFloat3 scaledCopy(float s) const { return {x * s, y * s, z * s}; }
    void add(const SFloat3& o) { x += o.x; y += o.y; z += o.z; }
    void addScaled(const SFloat3& o, float w) { x += o.x * w; y += o.y * w; z += o.z * w; }
    void zero() { x = y = z = 0; }
    float dot(const SFloat3& o) const { return x * o.x + y * o.y + z * o.z; }
    float length() const {
        float s = x * x + y * y + z * z;
        return std::sqrt(s);
    }
    float maxComponent() const {
        float m = x;
        if (y > m) m = y;
        if (z > m) m = z;
        return m;
    }
    void normalize() { divide(length()); }
    void normalizeSafe() {
        float s = x * x + y * y + z * z;
        if (std::isnan(s) || s <= 1e-6f) {
            x = 1; y = 0; z = 0;
            return;
        }
        divide(std::sqrt(s));
    }
    // bytes[i] = trunc(component + bias), low 8 bits kept.
    void toBiasedBytes(float bias, uint8_t* b) const {
        b[0] = truncToByte(x + bias);
        b[1] = truncToByte(y + bias);
        b[2] = truncToByte(z + bias);
    }

    // Float to byte: truncate toward zero, keep the low 8 bits (256 -> 0). Values beyond the
    // int range (or NaN) have no defined conversion in C++; they come out as 0 here.
    static uint8_t truncToByte(float v) {
        if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0;
        return static_cast<uint8_t>(static_cast<int32_t>(v) & 0xFF);
    }
};
