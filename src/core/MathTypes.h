#pragma once
// Vector and matrix value types of the engine, on glm.
#include <vector>
#include <glm/glm.hpp>
#include "core/Types.h"

namespace TUL {
using V2f = glm::vec2;
using V3f = glm::vec3;
using V4f = glm::vec4;
using V2i = glm::ivec2;
using V3i = glm::ivec3;
using V2u = glm::uvec2;
using V3u = glm::uvec3;
using V2bool = glm::bvec2;
using V3bool = glm::bvec3;
using V4bool = glm::bvec4;
using color3f = glm::vec3;
using color4f = glm::vec4;
using M23f = glm::mat2x3;
using M32f = glm::mat3x2;
using M33f = glm::mat3;
using M44f = glm::mat4;
using f32Array = std::vector<f32>;
using V2fArray = std::vector<V2f>;
using u8Array = std::vector<u8>;
using i32Array = std::vector<i32>;
} // namespace TUL
