/*
 * Gives the callbacks defaults that do nothing or return a neutral answer, so a kind overrides
 * just what it needs: an unhandled punch leaves the damage to the engine, and a blast still hurts
 * and pushes but yields no drops.
 */
#include "engine/objects/scripted_object.h"

namespace tessera {

ScriptedObject::~ScriptedObject() = default;

void ScriptedObject::on_activate(const std::string&, double) {}
void ScriptedObject::on_step(double, const MoveResult&) {}
bool ScriptedObject::on_punch(const ObjectRef&, double, const ToolCapabilities&, Vec3, int) {
    return false;
}
void ScriptedObject::on_rightclick(const ObjectRef&) {}
void ScriptedObject::on_death(const ObjectRef&) {}
std::string ScriptedObject::get_staticdata(StaticReason) {
    return {};
}
void ScriptedObject::on_attach_child(const ObjectRef&) {}
void ScriptedObject::on_detach_child(const ObjectRef&) {}
void ScriptedObject::on_detach(const ObjectRef&) {}
BlastAnswer ScriptedObject::on_blast(int) {
    return {};
}
void ScriptedObject::report(ReportFields&) const {}

}  // namespace tessera
