#include "engine/object.h"

#include <atomic>

namespace tq {

namespace {
// Objects are made on the engine's thread, but a test may run engines on threads of their own.
std::atomic<std::uint64_t> lastId{0};
std::uint64_t NextId() { return lastId.fetch_add(1, std::memory_order_relaxed) + 1; }
}  // namespace

Object::Object() : life_(std::make_shared<Life>()), id_(NextId()) { life_->object = this; }
Object::Object(const Object& /*other*/) : life_(std::make_shared<Life>()), id_(NextId()) { life_->object = this; }
Object& Object::operator=(const Object& /*other*/) { return *this; }
Object::~Object() { life_->object = nullptr; }

}  // namespace tq
