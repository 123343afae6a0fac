#pragma once
// Points, sizes, rectangles and 2-D affine transforms in design points (y up).

#include <algorithm>
#include <cmath>

namespace engine {

struct Vec2 {
    float x = 0;
    float y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(float px, float py) : x(px), y(py) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    // Compares floats exactly, without tolerance, so values that were computed in different ways
    // may come out unequal.
    constexpr bool operator==(Vec2 o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(Vec2 o) const { return !(*this == o); }
    float distance(Vec2 o) const { return std::hypot(x - o.x, y - o.y); }
};

struct Size {
    float width = 0;
    float height = 0;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr bool operator==(Size o) const { return width == o.width && height == o.height; }
    constexpr bool operator!=(Size o) const { return !(*this == o); }
};

struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(Vec2 o, Size s) : origin(o), size(s) {}

    constexpr float minX() const { return origin.x; }
    constexpr float minY() const { return origin.y; }
    constexpr float maxX() const { return origin.x + size.width; }
    constexpr float maxY() const { return origin.y + size.height; }
    constexpr float midX() const { return origin.x + size.width / 2; }
    constexpr float midY() const { return origin.y + size.height / 2; }
    constexpr bool operator==(const Rect& o) const { return origin == o.origin && size == o.size; }

    // Edges are inside, so a tap on the border of a button still hits it.
    constexpr bool containsPoint(Vec2 p) const {
        return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }
    // Sharing more than an edge: what lies in one can show in the other.
    constexpr bool overlaps(const Rect& o) const {
        return maxX() > o.minX() && o.maxX() > minX() && maxY() > o.minY() && o.maxY() > minY();
    }
    constexpr bool intersectsRect(const Rect& o) const {
        return !(maxX() < o.minX() || o.maxX() < minX() || maxY() < o.minY() || o.maxY() < minY());
    }
    // The smallest rectangle holding both; an empty one adds nothing.
    Rect merged(const Rect& o) const {
        if (o.size.width <= 0 || o.size.height <= 0) return *this;
        if (size.width <= 0 || size.height <= 0) return o;
        float x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
        float x1 = std::max(maxX(), o.maxX()), y1 = std::max(maxY(), o.maxY());
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    Rect intersection(const Rect& o) const {
        float x0 = std::max(minX(), o.minX()), y0 = std::max(minY(), o.minY());
        float x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
        if (x1 <= x0 || y1 <= y0) return Rect(x0, y0, 0, 0);
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
};

// Column-vector affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr AffineTransform identity() { return {}; }
    static AffineTransform translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scaling(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Positive degrees turn clockwise on screen, as every screen of the app expects.
    static AffineTransform rotationDegrees(float degrees) {
        // The sign is flipped because y points up, where a positive angle would turn
        // anticlockwise. 90 degrees sends (1,0) to (0,-1).
        float r = -degrees * 3.14159265358979f / 180.0f;
        float cs = std::cos(r), sn = std::sin(r);
        return {cs, sn, -sn, cs, 0, 0};
    }

    // this applied after `inner`: (this * inner)(p) == this(inner(p)).
    AffineTransform operator*(const AffineTransform& in) const {
        return {a * in.a + c * in.b,   b * in.a + d * in.b,
                a * in.c + c * in.d,   b * in.c + d * in.d,
                a * in.tx + c * in.ty + tx, b * in.tx + d * in.ty + ty};
    }
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    AffineTransform inverse() const {
        float det = a * d - b * c;
        if (det == 0) return {};
        float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    // Axis-aligned bounds of a transformed rectangle.
    Rect applyToRect(const Rect& r) const {
        if (b == 0 && c == 0) {  // not turned: two corners tell it
            const Vec2 p = apply(r.origin), q = apply({r.maxX(), r.maxY()});
            return Rect(std::min(p.x, q.x), std::min(p.y, q.y), std::abs(q.x - p.x), std::abs(q.y - p.y));
        }
        Vec2 p[4] = {apply({r.minX(), r.minY()}), apply({r.maxX(), r.minY()}),
                     apply({r.minX(), r.maxY()}), apply({r.maxX(), r.maxY()})};
        float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (const Vec2& q : p) {
            x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
        }
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
};

}  // namespace engine
