#include "client/gltf_asset.h"

#include "engine/data/read_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// tinygltf from Debian; our files carry no images, so its image loader (stb) stays out.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_USE_CPP14
#include <tiny_gltf.h>

namespace dw::client {

namespace {

// glTF's right-handed frame → the engine's left-handed one: x mirrored.
Vec3 mirror(Vec3 v) { return {-v.x, v.y, v.z}; }
Quat mirror(Quat q) { return {q.x, -q.y, -q.z, q.w}; }
Mat4 mirror(const Mat4& m) {
    Mat4 r = m;
    for (int i = 0; i < 4; ++i) {
        r.at(0, i) = -r.at(0, i);
        r.at(i, 0) = -r.at(i, 0);
    }
    return r;
}

float quatDot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
Quat normalized(Quat q) {
    float l = std::sqrt(quatDot(q, q));
    return l > 1e-12f ? Quat{q.x / l, q.y / l, q.z / l, q.w / l} : Quat{};
}
Quat nlerp(Quat a, Quat b, float t) {
    if (quatDot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    return normalized({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
}
float angleOf(Quat q) {
    return 2.0f * std::acos(std::min(1.0f, std::fabs(q.w))) * kRad2Deg;
}

struct Reader {
    const tinygltf::Model& model;
    std::string& error;

    // An accessor's elements as floats (normalised integers scaled to 0..1), checked against its buffer.
    bool read(int index, int wantComponents, std::vector<float>& out, const char* what) {
        if (index < 0 || index >= static_cast<int>(model.accessors.size())) return fail(what, "no such accessor");
        const auto& a = model.accessors[index];
        int n = tinygltf::GetNumComponentsInType(a.type);
        if (n != wantComponents) return fail(what, "has the wrong element type");
        if (a.bufferView < 0 || a.bufferView >= static_cast<int>(model.bufferViews.size()))
            return fail(what, "has no buffer view (sparse or empty accessors are not read)");
        const auto& view = model.bufferViews[a.bufferView];
        if (view.buffer < 0 || view.buffer >= static_cast<int>(model.buffers.size())) return fail(what, "has no buffer");
        const auto& buf = model.buffers[view.buffer].data;
        int size = tinygltf::GetComponentSizeInBytes(a.componentType);
        if (size <= 0) return fail(what, "has an unknown component type");
        size_t stride = view.byteStride ? view.byteStride : static_cast<size_t>(size * n);
        size_t start = view.byteOffset + a.byteOffset;
        size_t need = a.count ? start + (a.count - 1) * stride + static_cast<size_t>(size * n) : start;
        if (need > buf.size() || need > view.byteOffset + view.byteLength) return fail(what, "runs past its buffer");
        out.resize(a.count * n);
        for (size_t i = 0; i < a.count; ++i)
            for (int c = 0; c < n; ++c) {
                const unsigned char* p = buf.data() + start + i * stride + static_cast<size_t>(c * size);
                float v = 0;
                switch (a.componentType) {
                    case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&v, p, 4); break;
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: v = a.normalized ? *p / 255.0f : *p; break;
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                        uint16_t s;
                        std::memcpy(&s, p, 2);
                        v = a.normalized ? s / 65535.0f : s;
                        break;
                    }
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                        uint32_t s;
                        std::memcpy(&s, p, 4);
                        v = static_cast<float>(s);
                        break;
                    }
                    default: return fail(what, "has a component type this loader does not read");
                }
                if (!std::isfinite(v)) return fail(what, "holds a number that is not finite");
                out[i * n + c] = v;
            }
        return true;
    }
    bool fail(const char* what, const char* why) {
        error = std::string(what) + " " + why;
        return false;
    }
};

JointPose nodePose(const tinygltf::Node& n) {
    JointPose p;
    if (n.translation.size() == 3)
        p.t = {static_cast<float>(n.translation[0]), static_cast<float>(n.translation[1]),
               static_cast<float>(n.translation[2])};
    if (n.rotation.size() == 4)
        p.r = normalized({static_cast<float>(n.rotation[0]), static_cast<float>(n.rotation[1]),
                          static_cast<float>(n.rotation[2]), static_cast<float>(n.rotation[3])});
    if (n.scale.size() == 3)
        p.s = {static_cast<float>(n.scale[0]), static_cast<float>(n.scale[1]), static_cast<float>(n.scale[2])};
    return p;
}

bool convert(const tinygltf::Model& model, SkinnedAsset& out, std::string& error) {
    Reader rd{model, error};
    out.generator = model.asset.generator;
    if (model.asset.extras.Has("source") && model.asset.extras.Get("source").IsString())
        out.source = model.asset.extras.Get("source").Get<std::string>();
    if (model.skins.size() != 1) return rd.fail("the file", "has no single skin");
    const auto& skin = model.skins[0];
    if (skin.joints.empty() || skin.joints.size() > 255) return rd.fail("the skin", "has no joints or too many");
    for (const auto& n : model.nodes)
        if (n.matrix.size() == 16) return rd.fail("a node", "has a matrix where a translation, rotation and scale are read");

    // Parents of every node, then each joint's parent joint or fixed base.
    std::vector<int> parentOf(model.nodes.size(), -1);
    for (size_t i = 0; i < model.nodes.size(); ++i)
        for (int c : model.nodes[i].children) {
            if (c < 0 || c >= static_cast<int>(model.nodes.size()) || parentOf[c] != -1)
                return rd.fail("the node tree", "is not a tree");
            parentOf[c] = static_cast<int>(i);
        }
    std::vector<int> jointOfNode(model.nodes.size(), -1);
    for (size_t j = 0; j < skin.joints.size(); ++j) {
        int node = skin.joints[j];
        if (node < 0 || node >= static_cast<int>(model.nodes.size()) || jointOfNode[node] != -1)
            return rd.fail("the skin", "names a joint that is not a node, or one twice");
        jointOfNode[node] = static_cast<int>(j);
    }
    out.joints.resize(skin.joints.size());
    for (size_t j = 0; j < skin.joints.size(); ++j) {
        const auto& node = model.nodes[skin.joints[j]];
        Joint& jt = out.joints[j];
        jt.name = node.name;
        JointPose p = nodePose(node);
        jt.rest = {mirror(p.t), mirror(p.r), p.s};
        int up = parentOf[skin.joints[j]];
        if (up >= 0 && jointOfNode[up] >= 0) {
            jt.parent = jointOfNode[up];
        } else {
            for (int steps = 0; up >= 0; up = parentOf[up]) {
                if (++steps > 64) return rd.fail("the node tree", "is too deep");
                JointPose b = nodePose(model.nodes[up]);
                jt.base = Mat4::trs(mirror(b.t), mirror(b.r), b.s) * jt.base;
            }
        }
        const auto& ex = node.extras;
        if (ex.Has("maxDeg") && ex.Get("maxDeg").IsNumber())
            jt.limit.maxDegrees = static_cast<float>(ex.Get("maxDeg").GetNumberAsDouble());
        if (ex.Has("hinge") && ex.Get("hinge").IsArray() && ex.Get("hinge").ArrayLen() == 3) {
            const auto& h = ex.Get("hinge");
            jt.limit.hinge = true;
            // A rotation axis under the mirror keeps x and turns y and z.
            jt.limit.hingeAxis = Vec3{static_cast<float>(h.Get(0).GetNumberAsDouble()),
                                      -static_cast<float>(h.Get(1).GetNumberAsDouble()),
                                      -static_cast<float>(h.Get(2).GetNumberAsDouble())}
                                     .normalized();
        }
    }
    // Parents come before children, so a pose is solved in one pass.
    for (size_t j = 0; j < out.joints.size(); ++j)
        if (out.joints[j].parent >= static_cast<int>(j))
            return rd.fail("the skin", "lists a joint before its parent");
    std::vector<float> ibm;
    if (!rd.read(skin.inverseBindMatrices, 16, ibm, "the inverse bind matrices")) return false;
    if (ibm.size() != out.joints.size() * 16) return rd.fail("the inverse bind matrices", "do not match the joints");
    for (size_t j = 0; j < out.joints.size(); ++j) {
        Mat4 m;
        std::copy_n(ibm.begin() + static_cast<std::ptrdiff_t>(j * 16), 16, m.m);
        out.joints[j].inverseBind = mirror(m);
    }

    for (size_t ni = 0; ni < model.nodes.size(); ++ni) {
        const auto& node = model.nodes[ni];
        if (node.mesh < 0) continue;
        if (node.mesh >= static_cast<int>(model.meshes.size())) return rd.fail("a node", "names no mesh");
        if (node.skin != 0) return rd.fail("a mesh node", "is not skinned to the figure's skin");
        for (const auto& prim : model.meshes[node.mesh].primitives) {
            SkinnedMesh m;
            m.name = model.meshes[node.mesh].name;
            const auto& mex = model.meshes[node.mesh].extras;
            if (mex.Has("lod") && mex.Get("lod").IsNumber()) m.lod = static_cast<int>(mex.Get("lod").GetNumberAsDouble());
            if (prim.mode != TINYGLTF_MODE_TRIANGLES) return rd.fail("a primitive", "is not triangles");
            auto attr = [&](const char* name) {
                auto it = prim.attributes.find(name);
                return it == prim.attributes.end() ? -1 : it->second;
            };
            std::vector<float> pos, nor, uv, jo, we, idx;
            if (!rd.read(attr("POSITION"), 3, pos, "POSITION") || !rd.read(attr("NORMAL"), 3, nor, "NORMAL") ||
                !rd.read(attr("JOINTS_0"), 4, jo, "JOINTS_0") || !rd.read(attr("WEIGHTS_0"), 4, we, "WEIGHTS_0"))
                return false;
            if (attr("TEXCOORD_0") >= 0 && !rd.read(attr("TEXCOORD_0"), 2, uv, "TEXCOORD_0")) return false;
            size_t count = pos.size() / 3;
            if (nor.size() != count * 3 || jo.size() != count * 4 || we.size() != count * 4 ||
                (!uv.empty() && uv.size() != count * 2))
                return rd.fail("a primitive", "has attributes of different lengths");
            m.vertices.resize(count);
            for (size_t i = 0; i < count; ++i) {
                SkinnedVertex& v = m.vertices[i];
                v.position[0] = -pos[i * 3];
                v.position[1] = pos[i * 3 + 1];
                v.position[2] = pos[i * 3 + 2];
                v.normal[0] = -nor[i * 3];
                v.normal[1] = nor[i * 3 + 1];
                v.normal[2] = nor[i * 3 + 2];
                v.uv[0] = uv.empty() ? 0 : uv[i * 2];
                v.uv[1] = uv.empty() ? 0 : uv[i * 2 + 1];
                float sum = 0;
                for (int k = 0; k < 4; ++k) {
                    float jk = jo[i * 4 + k], wk = we[i * 4 + k];
                    if (wk < 0 || (wk > 0 && jk >= static_cast<float>(out.joints.size())))
                        return rd.fail("a vertex", "is weighted to a joint the skin does not have");
                    v.joints[k] = wk > 0 ? static_cast<uint8_t>(jk) : 0;
                    v.weights[k] = wk;
                    sum += wk;
                }
                if (std::fabs(sum - 1.0f) > 0.02f) return rd.fail("a vertex", "has weights that do not add up to one");
                for (float& w : v.weights) w /= sum;
            }
            if (prim.indices < 0 || !rd.read(prim.indices, 1, idx, "the indices")) return rd.fail("a primitive", "has no indices");
            if (idx.size() % 3) return rd.fail("the indices", "are not whole triangles");
            m.indices.resize(idx.size());
            for (size_t i = 0; i < idx.size(); i += 3)
                for (int k = 0; k < 3; ++k) {
                    // The mirror turns the winding round.
                    float vi = idx[i + (k == 0 ? 0 : 3 - k)];
                    if (vi >= static_cast<float>(count)) return rd.fail("the indices", "point past the vertices");
                    m.indices[i + k] = static_cast<uint32_t>(vi);
                }
            if (prim.material >= 0 && prim.material < static_cast<int>(model.materials.size())) {
                const auto& f = model.materials[prim.material].pbrMetallicRoughness.baseColorFactor;
                if (f.size() == 4)
                    m.baseColor = {static_cast<float>(f[0]), static_cast<float>(f[1]), static_cast<float>(f[2]),
                                   static_cast<float>(f[3])};
            }
            out.meshes.push_back(std::move(m));
        }
    }
    if (out.meshes.empty()) return rd.fail("the file", "has no meshes");

    for (const auto& anim : model.animations) {
        Clip clip;
        clip.name = anim.name;
        for (const auto& ch : anim.channels) {
            if (ch.target_node < 0 || ch.target_node >= static_cast<int>(model.nodes.size()) ||
                jointOfNode[ch.target_node] < 0)
                return rd.fail(anim.name.c_str(), "moves a node that is not a joint");
            if (ch.sampler < 0 || ch.sampler >= static_cast<int>(anim.samplers.size()))
                return rd.fail(anim.name.c_str(), "has a channel without a sampler");
            const auto& s = anim.samplers[ch.sampler];
            ClipChannel c;
            c.joint = jointOfNode[ch.target_node];
            int width = 3;
            if (ch.target_path == "translation") c.path = ClipChannel::Translation;
            else if (ch.target_path == "rotation") c.path = ClipChannel::Rotation, width = 4;
            else if (ch.target_path == "scale") c.path = ClipChannel::Scale;
            else return rd.fail(anim.name.c_str(), "animates something other than a joint's transform");
            if (s.interpolation == "STEP") c.step = true;
            else if (s.interpolation != "LINEAR" && !s.interpolation.empty())
                return rd.fail(anim.name.c_str(), "uses an interpolation other than linear or step");
            if (!rd.read(s.input, 1, c.times, "a clip's times") || !rd.read(s.output, width, c.values, "a clip's values"))
                return false;
            if (c.times.empty() || c.values.size() != c.times.size() * width)
                return rd.fail(anim.name.c_str(), "has times and values of different lengths");
            if (!std::is_sorted(c.times.begin(), c.times.end()) || c.times.front() < 0)
                return rd.fail(anim.name.c_str(), "has times out of order");
            for (size_t k = 0; k < c.times.size(); ++k) {
                float* v = c.values.data() + k * width;
                if (c.path == ClipChannel::Rotation) {
                    Quat q = mirror(normalized({v[0], v[1], v[2], v[3]}));
                    v[0] = q.x, v[1] = q.y, v[2] = q.z, v[3] = q.w;
                } else if (c.path == ClipChannel::Translation) {
                    v[0] = -v[0];
                }
            }
            clip.length = std::max(clip.length, c.times.back());
            clip.channels.push_back(std::move(c));
        }
        // A clip starts at its first key (exporters often key from frame 1):
        // else a loop would hold its first pose for a frame each time round.
        float start = clip.length;
        for (const ClipChannel& c : clip.channels) start = std::min(start, c.times.front());
        if (start > 0) {
            for (ClipChannel& c : clip.channels)
                for (float& t : c.times) t -= start;
            clip.length -= start;
        }
        out.clips.push_back(std::move(clip));
    }
    return true;
}

}  // namespace

const Clip* SkinnedAsset::clip(const std::string& name) const {
    for (const auto& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

int SkinnedAsset::joint(const std::string& name) const {
    for (size_t i = 0; i < joints.size(); ++i)
        if (joints[i].name == name) return static_cast<int>(i);
    return -1;
}

bool loadSkinnedAsset(std::span<const uint8_t> glb, SkinnedAsset& out, std::string& error) {
    out = {};
    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    std::string warn;
    loader.SetImageLoader([](tinygltf::Image*, int, std::string* err, std::string*, int, int, const unsigned char*, int,
                             void*) {
        if (err) *err = "images are not read";
        return false;
    }, nullptr);
    if (glb.size() < 20) {
        error = "not a glTF binary file (too short)";
        return false;
    }
    if (!loader.LoadBinaryFromMemory(&model, &error, &warn, glb.data(), static_cast<unsigned>(glb.size()))) {
        if (error.empty()) error = "not a glTF binary file";
        return false;
    }
    if (!convert(model, out, error)) {
        out = {};
        return false;
    }
    return true;
}

bool readAssetFile(const std::string& path, std::string& data, std::string& error) {
    // A file far past any of ours is a wrong one, not one to read into memory.
    constexpr size_t kMaxAssetBytes = 64u << 20;
    return readWholeFile(path, kMaxAssetBytes, data, error) == FileRead::Ok;
}

std::span<const uint8_t> assetBytes(const std::string& data) {
    return {reinterpret_cast<const uint8_t*>(data.data()), data.size()};
}

bool loadSkinnedAsset(const std::string& path, SkinnedAsset& out, std::string& error) {
    std::string data;
    if (!readAssetFile(path, data, error)) {
        out = {};
        return false;
    }
    if (!loadSkinnedAsset(assetBytes(data), out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

void samplePose(const SkinnedAsset& asset, const Clip& clip, float time, bool loop, std::vector<JointPose>& out) {
    out.resize(asset.joints.size());
    for (size_t j = 0; j < asset.joints.size(); ++j) out[j] = asset.joints[j].rest;
    if (clip.length > 0) time = loop ? std::fmod(std::fmod(time, clip.length) + clip.length, clip.length)
                                     : std::clamp(time, 0.0f, clip.length);
    for (const auto& c : clip.channels) {
        size_t n = c.times.size();
        size_t hi = static_cast<size_t>(std::upper_bound(c.times.begin(), c.times.end(), time) - c.times.begin());
        size_t a = hi == 0 ? 0 : hi - 1, b = std::min(hi, n - 1);
        float t = 0;
        if (a != b && !c.step) t = (time - c.times[a]) / std::max(1e-6f, c.times[b] - c.times[a]);
        JointPose& p = out[static_cast<size_t>(c.joint)];
        if (c.path == ClipChannel::Rotation) {
            const float* x = &c.values[a * 4];
            const float* y = &c.values[b * 4];
            p.r = nlerp({x[0], x[1], x[2], x[3]}, {y[0], y[1], y[2], y[3]}, t);
        } else {
            const float* x = &c.values[a * 3];
            const float* y = &c.values[b * 3];
            Vec3 v = lerp(Vec3{x[0], x[1], x[2]}, Vec3{y[0], y[1], y[2]}, t);
            (c.path == ClipChannel::Translation ? p.t : p.s) = v;
        }
    }
}

void blendPoses(std::span<const JointPose> a, std::span<const JointPose> b, float w, std::vector<JointPose>& out) {
    size_t n = std::min(a.size(), b.size());
    out.resize(n);
    w = std::clamp(w, 0.0f, 1.0f);
    for (size_t i = 0; i < n; ++i) out[i] = {lerp(a[i].t, b[i].t, w), nlerp(a[i].r, b[i].r, w), lerp(a[i].s, b[i].s, w)};
}

void poseMatrices(const SkinnedAsset& asset, std::span<const JointPose> pose, std::vector<Mat4>& global,
                  std::vector<Mat4>& skin) {
    size_t n = asset.joints.size();
    global.resize(n);
    skin.resize(n);
    for (size_t j = 0; j < n; ++j) {
        const Joint& jt = asset.joints[j];
        const JointPose& p = j < pose.size() ? pose[j] : jt.rest;
        Mat4 local = Mat4::trs(p.t, p.r, p.s);
        global[j] = (jt.parent >= 0 ? global[static_cast<size_t>(jt.parent)] : jt.base) * local;
        skin[j] = global[j] * jt.inverseBind;
    }
}

Vec3 skinnedPosition(const SkinnedVertex& v, std::span<const Mat4> skin) {
    Vec3 p{v.position[0], v.position[1], v.position[2]}, out;
    for (int k = 0; k < 4; ++k)
        if (v.weights[k] > 0) out += skin[v.joints[k]].transformPoint(p) * v.weights[k];
    return out;
}

bool withinLimit(const SkinnedAsset& asset, std::span<const JointPose> pose, int joint, float* degrees) {
    const Joint& jt = asset.joints[static_cast<size_t>(joint)];
    // The turn in the parent's frame: pose = turn · rest.
    Quat d = normalized(pose[static_cast<size_t>(joint)].r * jt.rest.r.inverse());
    float angle = angleOf(d);
    if (degrees) *degrees = angle;
    if (angle > jt.limit.maxDegrees + 0.5f) return false;
    if (!jt.limit.hinge || angle < 2.0f) return true;
    // The axis in the figure's frame, through the parent's rest rotation.
    Quat up;
    for (int p = jt.parent; p >= 0; p = asset.joints[static_cast<size_t>(p)].parent) up = asset.joints[static_cast<size_t>(p)].rest.r * up;
    if (d.w < 0) d = {-d.x, -d.y, -d.z, -d.w};
    Vec3 axis = (up * Vec3{d.x, d.y, d.z}).normalized();
    // Bent the other way, or about another axis by more than a little.
    return dot(axis, jt.limit.hingeAxis) > std::cos(20.0f * kDeg2Rad);
}

}  // namespace dw::client
