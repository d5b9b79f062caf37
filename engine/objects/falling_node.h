#pragma once
// The engine's falling block, kind "__builtin:falling_node": a block and its metadata on
// their way down. On landing (touching walkable ground) the block is set in the cell it
// occupies when that cell is air or buildable_to (the kind's on_construct runs through
// set_node, then the metadata it carried is put back); otherwise it drops as items there.
//
// Saved state: the table text {node = {name = ..., param2 = ...}, meta = <metadata table>}.
#include <string>

#include "engine/content/definitions.h"
#include "engine/core/value.h"
#include "engine/objects/scripted_object.h"

namespace tessera {

class FallingNode : public ScriptedObject {
public:
    static constexpr const char* NAME = "__builtin:falling_node";
    static ObjectProperties default_properties();
    // The saved-state text of a falling block (meta: NodeMeta::to_table form, nil for none).
    static std::string staticdata_for(const Node& node, const Value& meta);

    const Node& node() const { return node_; }
    const Value& meta() const { return meta_; }

    void on_activate(const std::string& staticdata, double dtime_s) override;
    void on_step(double dtime, const MoveResult& moveresult) override;
    std::string get_staticdata(StaticReason reason) override;

private:
    void land(Pos cell);

    Node node_;
    Value meta_;
};

}  // namespace tessera
