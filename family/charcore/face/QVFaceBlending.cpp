// Face blending: one face made of two, region by region, with the depth corrections of the blend steps.

#include <cstdio>
#include <cstdlib>
#include <set>

#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/face/internal/QVFaceCatalogAccess.h"
#include "scenegraph/geometry/VXSGShape.h"

namespace nQVMKRCore {

using nVXNumerics::cVector3f;

namespace {

// Weights of a region at or above `minimum`, by mesh vertex number, as far as the region's data goes.
template <typename Visit> void EachWeight(const tFVector<float>& weights, float minimum, Visit&& visit) {
    // Visits run in index order, and a list longer than the mesh still yields its surplus numbers,
    // so each visitor below checks the index before using it.
    for (size_t i = 0; i < weights.size(); ++i) {
        if (weights[i] >= minimum) {
            visit(i, weights[i]);
        }
    }
}

} // namespace

// Works on every age and gender that has a neutral shape, and on each level that shape uses. The
// mesh is rebuilt first, then the blend steps run in list order: both regions of a step are mixed
// toward their chosen parent, their depths compared and a correction region shifted along z. The
// order matters, because a later step measures positions that earlier steps have already moved.
void cQVMKRFaceSystem::BlendFaces(cIQVFacialData* first, cIQVFacialData* second,
                                  const std::vector<std::string>* choices, std::vector<std::string>* report) {
    if (report != nullptr) {
        report->clear();
    }
    // Region name → true for parent A.
    std::map<std::string, bool, cLessStringNoCase> choice;
    if (choices != nullptr) {
        for (const std::string& text : *choices) {
            const size_t comma = text.find(',');
            // An entry has the form name,value. Only a value that atoi reads as 1 selects the
            // first parent; 0, 2 or plain text select the second. An entry without a comma is
            // stored under the empty name, and a repeated name keeps its last value.
            const std::string name = comma == std::string::npos ? std::string() : text.substr(0, comma);
            const std::string value = comma == std::string::npos ? text : text.substr(comma + 1);
            choice[name] = std::atoi(value.c_str()) == 1;
        }
    }
    // A region that no entry names comes from the first parent.
    const auto fromFirst = [&choice](const std::string& region) {
        const auto found = choice.find(region);
        return found == choice.end() || found->second;
    };

    for (uint32_t gender = 0; gender <= 1; ++gender) {
        for (uint32_t age = 0; age <= 5; ++age) {
            nVXSceneGraph::cIShape* shape = NeutralShape(age, gender);
            if (shape == nullptr) {
                continue;
            }
            ivector<int32_t> levels;
            shape->LODsInUse(levels);
            for (const int32_t level : levels) {
                // Tested before the conversion to unsigned, where -1 would turn into a huge level
                // number.
                if (level < 0) {
                    continue;
                }
                const uint32_t lod = uint32_t(level);
                cMeshEntry* mesh = GetMesh(age, gender, lod);
                BuildBaseMesh(*mesh);
                mesh->appliedOperations = 0;
                const uint32_t key = BuildFacialDataKey(age, gender, lod);
                const tFacialVector* a = first != nullptr ? first->GetFacialData(key) : nullptr;
                const tFacialVector* b = second != nullptr ? second->GetFacialData(key) : nullptr;
                // Both parents need data for this key. A null parent therefore means no blending
                // at any level, and a level left here gets no report lines.
                if (mesh->vertices.empty() || a == nullptr || b == nullptr) {
                    continue;
                }
                // Weights are numbered across the whole mesh, so the groups are laid end to end:
                // with groups of 100 and 50 vertices, weight 120 belongs to vertex 20 of the
                // second group. The pointers hold only while the groups are not resized.
                std::vector<cVertexInfo*> vertices;
                for (auto& group : mesh->vertices) {
                    for (cVertexInfo& vertex : group) {
                        vertices.push_back(&vertex);
                    }
                }
                // A region can occur in several steps but may be mixed only once per mesh. At
                // weight 0.5 a second pass would bring it 0.75 of the way to the parent instead of
                // half.
                std::set<std::string, cLessStringNoCase> blended;
                const auto blend = [&](const std::string& region, const tFVector<float>& weights) {
                    if (!blended.insert(region).second) {
                        return;
                    }
                    const tFacialVector& source = fromFirst(region) ? *a : *b;
                    // A parent with fewer vectors than the mesh leaves the vertices beyond them alone.
                    EachWeight(weights, 0.001F, [&](size_t i, float w) {
                        if (i < vertices.size() && 2 * i < source.size()) {
                            // The source holds two vectors for each vertex, and the one at the
                            // even index is taken as the position. With weight 0.25, a coordinate
                            // of 4 and a source of 8 give 4 * 0.75 + 8 * 0.25 = 5.
                            cVector3f& p = vertices[i]->position;
                            p = p * (1.0F - w) + source[2 * i] * w;
                        }
                    });
                };
                // Mean z of the region's core: the 0.9 threshold keeps the soft border out of the
                // average. A region without such vertices has depth 0.
                const auto depth = [&](const tFVector<float>& weights) {
                    float sum = 0.0F;
                    uint32_t count = 0;
                    EachWeight(weights, 0.9F, [&](size_t i, float) {
                        if (i < vertices.size()) {
                            sum += vertices[i]->position[2];
                            ++count;
                        }
                    });
                    return count == 0 ? 0.0F : sum / float(count);
                };
                // Moves z only and in proportion to the weight, so the shift fades out toward the
                // region's border.
                const auto correct = [&](const tFVector<float>& weights, float by) {
                    EachWeight(weights, 0.0001F, [&](size_t i, float w) {
                        if (i < vertices.size()) {
                            vertices[i]->position[2] += by * w;
                        }
                    });
                };
                const auto line = [&](const cBlendStep& step, int code, float d) {
                    if (report == nullptr) {
                        return;
                    }
                    char text[512];
                    std::snprintf(text, sizeof text, "%d,%d,%s,%s,%d,%f", int(age), int(gender),
                                  step.first.c_str(), step.second.c_str(), code, double(d));
                    report->push_back(text);
                };
                // A step that lacks data for either region is skipped whole, without a blend or a
                // report line.
                for (const cBlendStep& step : *mBlendSteps) {
                    const tFVector<float>* one = GetRegionData(age, gender, lod, step.first.c_str());
                    const tFVector<float>* two = GetRegionData(age, gender, lod, step.second.c_str());
                    if (one == nullptr || two == nullptr) {
                        continue;
                    }
                    blend(step.first, *one);
                    blend(step.second, *two);
                    // Measured after both regions are blended, and reported as it was before any
                    // correction.
                    const float d = depth(*one) - depth(*two);
                    // These bounds stay in force when limits are off, so ordinary differences fall
                    // into the last branch and nothing is corrected.
                    float lower = -9999.0F;
                    float upper = 9999.0F;
                    if (mBlendLimitsEnabled) {
                        GetBlendLimits(age, gender, step.first.c_str(), step.second.c_str(), &lower, &upper);
                    }
                    if (d < lower) {
                        const tFVector<float>* nearRegion =
                            GetRegionData(age, gender, lod, step.nearCorrection.c_str());
                        if (nearRegion == nullptr) {
                            continue;
                        }
                        // The amount is negative here: with a lower limit of 0.2 and d = 0.05,
                        // full-weight vertices move by -0.15 in z.
                        correct(*nearRegion, d - lower);
                        line(step, 0, d);
                    } else if (d > upper) {
                        if (const tFVector<float>* farRegion =
                                GetRegionData(age, gender, lod, step.farCorrection.c_str())) {
                            // The amount is positive here: with an upper limit of 0.5 and d = 0.7,
                            // full-weight vertices move by 0.2 in z.
                            correct(*farRegion, d - upper);
                        }
                        line(step, 1, d);
                    } else {
                        line(step, 2, d);
                    }
                }
                // Comes after the last step, since normals depend on the final positions.
                BuildNormals(*mesh);
                BuildPositionValues(age, gender, lod);
            }
        }
    }
}

} // namespace nQVMKRCore
