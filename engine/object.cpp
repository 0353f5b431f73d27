#include "engine/object.h"

namespace tq {

Object::Object() : life_(std::make_shared<Life>()) { life_->object = this; }
Object::Object(const Object& /*other*/) : life_(std::make_shared<Life>()) { life_->object = this; }
Object& Object::operator=(const Object& /*other*/) { return *this; }
Object::~Object() { life_->object = nullptr; }

}  // namespace tq
