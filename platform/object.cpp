/*
 * Supplies Object's default members: each form of get, put, putRef and invoke raises the
 * no-such-member Failure, with no forwarding between identifier and name forms, so a class
 * overrides every form it wants reachable.
 */
#include "platform/object.h"

namespace vestrano {

void throwNoSuchMember() { throw Failure::of(err::kNoSuchMember); }

Variant Object::get(DispId, const Args&) { throwNoSuchMember(); }
void Object::put(DispId, const Variant&, const Args&) { throwNoSuchMember(); }
void Object::putRef(DispId, const Variant&, const Args&) { throwNoSuchMember(); }
Variant Object::get(TextView, const Args&) { throwNoSuchMember(); }
void Object::put(TextView, const Variant&, const Args&) { throwNoSuchMember(); }
void Object::putRef(TextView, const Variant&, const Args&) { throwNoSuchMember(); }
Variant Object::invoke(TextView, Args&) { throwNoSuchMember(); }

}  // namespace vestrano
