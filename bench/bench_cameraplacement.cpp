// The mouse camera's placement of the viewer against the same sequence written with GLM, in one run: the
// turn about z by the heading and about x by the pitch, their product normalised, and the offset rotated
// into the viewer's position relative to the object. Each benchmark walks an array of headings, pitches and
// offsets and reports placements per second.

#include <benchmark/benchmark.h>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include <cstdint>
#include <random>
#include <vector>

#include "family/cameras/QVCameraPlacement.h"
#include "numerics/VXQuaternion.h"
#include "numerics/VXVector.h"

namespace {

constexpr size_t kCount = 1024;
constexpr float kPi = 3.1415927f;

struct Input {
    float heading;
    float pitch;
    nVXNumerics::cVector3f offset;
};

const std::vector<Input>& Inputs() {
    static const std::vector<Input> sInputs = [] {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> angle(-2.0f, 2.0f);
        std::uniform_real_distribution<float> pitch(-0.5f, 0.5f);
        std::uniform_real_distribution<float> distance(-20.0f, 20.0f);
        std::vector<Input> inputs(kCount);
        for (Input& input : inputs) {
            input = {angle(random), pitch(random),
                     nVXNumerics::cVector3f(distance(random), distance(random), distance(random))};
        }
        return inputs;
    }();
    return sInputs;
}

void BM_MouseCameraPlacement(benchmark::State& state) {
    const std::vector<Input>& inputs = Inputs();
    nVXNumerics::cQuaternionf orientation;
    nVXNumerics::cVector3f fromObject;
    for (auto _ : state) {
        for (const Input& input : inputs) {
            nQVCameraPlacement::ViewerPlacement(input.heading, input.pitch, input.offset, &orientation,
                                                &fromObject);
            benchmark::DoNotOptimize(orientation);
            benchmark::DoNotOptimize(fromObject);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kCount));
}
BENCHMARK(BM_MouseCameraPlacement);

void BM_GlmPlacement(benchmark::State& state) {
    const std::vector<Input>& inputs = Inputs();
    glm::quat orientation;
    glm::vec3 fromObject;
    for (auto _ : state) {
        for (const Input& input : inputs) {
            const glm::quat heading = glm::angleAxis(-input.heading * kPi, glm::vec3(0.0f, 0.0f, 1.0f));
            const glm::quat pitch = glm::angleAxis(-input.pitch * kPi, glm::vec3(1.0f, 0.0f, 0.0f));
            orientation = glm::normalize(heading * pitch);
            fromObject =
                glm::rotate(orientation, -glm::vec3(input.offset[0], input.offset[1], input.offset[2]));
            benchmark::DoNotOptimize(orientation);
            benchmark::DoNotOptimize(fromObject);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kCount));
}
BENCHMARK(BM_GlmPlacement);

} // namespace

BENCHMARK_MAIN();
