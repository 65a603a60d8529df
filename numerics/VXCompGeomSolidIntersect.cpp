/*
 * Folds a solid's own placement and a further affine transform into one, own placement first.
 */
#include "numerics/VXCompGeomSolidIntersect.h"

namespace nVXCompGeom {

cAffineTransform PlaceAfter(const cTranslation& own, const cAffineTransform& after) {
    tVector3 t;
    // A translation leaves the basis of after unchanged; only its offset moves, to after applied
    // to own.
    after.ImplTransformH1(t, own.Translation());
    return cAffineTransform(after.Flags() | kAffineTranslated, after.Basis(), t);
}

cAffineTransform PlaceAfter(const cOrthogonalTransform& own, const cAffineTransform& after) {
    cAffineTransform result = AffineFrom(own);
    result *= after;
    return result;
}

cAffineTransform PlaceAfter(const cAffineTransform& own, const cAffineTransform& after) {
    return own * after;
}

} // namespace nVXCompGeom
