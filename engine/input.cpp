/*
 * Keeps the input state that setters write and getters read, held as a module of the current
 * engine, so each engine has its own and the first call creates it. Axes, keys, the mouse position
 * and held buttons stay until set again or reset. Button edges also carry a last frame number, and
 * edge queries drop them once the engine's frame count has passed it.
 */
#include "engine/input.h"

#include "engine/engine.h"

namespace tq {

namespace {
struct InputState : EngineModule {
    std::map<std::string, float> axes;
    std::set<int> buttons, downEdges, upEdges;
    std::set<std::string> keys;
    Vec2 mouse{0, 0};
    long long edgeFrame = -1;
    void Render() override {}
};
InputState& S() { return Engine::Current().RequireModule<InputState>(); }
// Edges set between frames are seen during the next frame only.
void Expire(InputState& s) {
    const long long now = Engine::Current().time().frameNumber;
    if (s.edgeFrame >= 0 && now > s.edgeFrame) {
        s.downEdges.clear();
        s.upEdges.clear();
        s.edgeFrame = -1;
    }
}
}  // namespace

namespace Input {
float GetAxis(const std::string& name) {
    auto& a = S().axes;
    auto it = a.find(name);
    return it == a.end() ? 0.0f : it->second;
}
void SetAxis(const std::string& name, float v) { S().axes[name] = v; }
bool GetMouseButton(int b) { return S().buttons.count(b) != 0; }
bool GetMouseButtonDown(int b) {
    Expire(S());
    return S().downEdges.count(b) != 0;
}
bool GetMouseButtonUp(int b) {
    Expire(S());
    return S().upEdges.count(b) != 0;
}
// Only a real change of state makes an edge. A press set at frame 10 stores 11 as the edge frame,
// so the edge goes at the first check that sees frame 12.
void SetMouseButton(int b, bool down) {
    auto& s = S();
    Expire(s);
    if (down && !s.buttons.count(b)) {
        s.buttons.insert(b);
        s.downEdges.insert(b);
    } else if (!down && s.buttons.count(b)) {
        s.buttons.erase(b);
        s.upEdges.insert(b);
    }
    s.edgeFrame = Engine::Current().time().frameNumber + 1;
}
Vec2 mousePosition() { return S().mouse; }
void SetMousePosition(Vec2 p) { S().mouse = p; }
bool GetKey(const std::string& k) { return S().keys.count(k) != 0; }
void SetKey(const std::string& k, bool down) {
    if (down)
        S().keys.insert(k);
    else
        S().keys.erase(k);
}
void EndFrame() { Expire(S()); }
// Assigns over the existing module, so the engine's pointer to it stays valid.
void Reset() { S() = InputState{}; }
}  // namespace Input

}  // namespace tq
