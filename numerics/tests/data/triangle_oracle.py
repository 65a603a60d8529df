#!/usr/bin/env python3
"""Random triangle cases with their exact answers, for the triangle tests.

Every coordinate is a single-precision float, so it is an exact rational; the answers are computed
with fractions.Fraction and kept only when a margin decides them (the answer does not change when any
input moves by less than MARGIN), so rounding in single precision cannot flip them.

Output, one case per line, floats as 8 hex digits of their bit pattern:
  line <P0 P1 P2> <O> <D> <line> <ray> <segment> <t as float bits or 0>
  box  <P0 P1 P2> <H> <overlap>
  tri  <P0 P1 P2> <Q0 Q1 Q2> <intersect>
Usage: triangle_oracle.py SEED COUNT
"""
import math
import random
import struct
import sys
from fractions import Fraction

MARGIN = 1e-3


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def bits(x):
    return '%08x' % struct.unpack('<I', struct.pack('<f', x))[0]


def rnd(rng, lo, hi):
    return f32(rng.uniform(lo, hi))


def point(rng, centre=(0.0, 0.0, 0.0), radius=1.0):
    return tuple(rnd(rng, c - radius, c + radius) for c in centre)


def F(p):
    return tuple(Fraction(c) for c in p)


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def norm(a):
    return math.sqrt(float(dot(a, a)))


def out(words):
    sys.stdout.write(' '.join(words) + '\n')


def line_case(rng):
    tri = [point(rng) for _ in range(3)]
    if rng.random() < 0.8:
        # Aim through a point near the triangle, so that hits and near misses are frequent.
        a, b = rng.uniform(-0.15, 0.85), rng.uniform(-0.15, 0.85)
        target = tuple(tri[0][k] + a * (tri[1][k] - tri[0][k]) + b * (tri[2][k] - tri[0][k]) for k in range(3))
        origin = point(rng, radius=2.0)
        scale = rng.uniform(0.3, 2.5)
        direction = tuple(f32((target[k] - origin[k]) * scale) for k in range(3))
    else:
        origin = point(rng, radius=2.0)
        direction = point(rng)
    p0, p1, p2 = (F(p) for p in tri)
    o, d = F(origin), F(direction)
    e1, e2, s = sub(p1, p0), sub(p2, p0), sub(o, p0)
    h = cross(d, e2)
    det = dot(h, e1)
    if det == 0 or abs(float(det)) < 1e-2 * norm(d) * norm(e1) * norm(e2):
        return False
    u = dot(h, s) / det
    k = cross(s, e1)
    v = dot(k, d) / det
    t = dot(e2, k) / det
    w = 1 - u - v
    if min(abs(u), abs(v), abs(w)) < MARGIN * 10 or abs(t) < MARGIN or abs(t - 1) < MARGIN:
        return False
    inside = u > 0 and v > 0 and w > 0
    ray = inside and t > 0
    segment = inside and 0 < t < 1
    out(['line'] + [bits(c) for p in tri for c in p] + [bits(c) for c in origin] + [bits(c) for c in direction] +
        [str(int(inside)), str(int(ray)), str(int(segment)), bits(float(t)) if inside else '0'])
    return True


def separation(axes, project_a, project_b):
    """The largest normalised gap over the axes (positive: separated by that much)."""
    best = None
    exact_separated = False
    for axis in axes:
        if all(c == 0 for c in axis):
            continue
        amin, amax = project_a(axis)
        bmin, bmax = project_b(axis)
        gap = max(bmin - amax, amin - bmax)
        if gap > 0:
            exact_separated = True
        g = float(gap) / norm(axis)
        best = g if best is None else max(best, g)
    return exact_separated, best


def box_case(rng):
    h = tuple(f32(rng.uniform(0.1, 1.0)) for _ in range(3))
    centre = point(rng, radius=1.0)
    tri = [point(rng, centre, 0.8) for _ in range(3)]
    p = [F(c) for c in tri]
    hf = F(h)
    edges = [sub(p[1], p[0]), sub(p[2], p[1]), sub(p[0], p[2])]
    units = [(1, 0, 0), (0, 1, 0), (0, 0, 1)]
    axes = list(units) + [cross(edges[0], edges[1])] + [cross(e, u) for e in edges for u in units]

    def tri_range(axis):
        values = [dot(axis, c) for c in p]
        return min(values), max(values)

    def box_range(axis):
        r = sum(hk * abs(ak) for hk, ak in zip(hf, axis))
        return -r, r

    separated, gap = separation(axes, tri_range, box_range)
    if gap is None or abs(gap) < MARGIN:
        return False
    out(['box'] + [bits(c) for q in tri for c in q] + [bits(c) for c in h] + [str(int(not separated))])
    return True


def tri_case(rng):
    centre = point(rng, radius=0.3)
    t1 = [point(rng, radius=0.7) for _ in range(3)]
    t2 = [point(rng, centre, 0.7) for _ in range(3)]
    p = [F(c) for c in t1]
    q = [F(c) for c in t2]
    n1 = cross(sub(p[1], p[0]), sub(p[2], p[0]))
    n2 = cross(sub(q[1], q[0]), sub(q[2], q[0]))
    if norm(n1) < 1e-2 or norm(n2) < 1e-2 or norm(cross(n1, n2)) < 1e-2 * norm(n1) * norm(n2):
        return False
    ep = [sub(p[1], p[0]), sub(p[2], p[1]), sub(p[0], p[2])]
    eq = [sub(q[1], q[0]), sub(q[2], q[1]), sub(q[0], q[2])]
    axes = [n1, n2] + [cross(a, b) for a in ep for b in eq]

    def range_of(corners):
        def project(axis):
            values = [dot(axis, c) for c in corners]
            return min(values), max(values)
        return project

    separated, gap = separation(axes, range_of(p), range_of(q))
    if gap is None or abs(gap) < MARGIN:
        return False
    out(['tri'] + [bits(c) for x in t1 for c in x] + [bits(c) for x in t2 for c in x] + [str(int(not separated))])
    return True


def main():
    seed = int(sys.argv[1])
    count = int(sys.argv[2])
    rng = random.Random(seed)
    for make in (line_case, box_case, tri_case):
        made = 0
        while made < count:
            if make(rng):
                made += 1


main()
