#include "PluginCheckLv2Ports.h"

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/port-groups/port-groups.h>

#include <memory>

namespace plugincheck
{
namespace
{
constexpr auto rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";

struct WorldDeleter
{
    void operator() (LilvWorld* world) const { lilv_world_free (world); }
};
struct NodeDeleter
{
    void operator() (LilvNode* node) const { lilv_node_free (node); }
};
struct NodesDeleter
{
    void operator() (LilvNodes* nodes) const { lilv_nodes_free (nodes); }
};
using Node = std::unique_ptr<LilvNode, NodeDeleter>;
using Nodes = std::unique_ptr<LilvNodes, NodesDeleter>;

juce::String text (const LilvNode* node)
{
    return node == nullptr ? juce::String() : juce::String::fromUTF8 (lilv_node_as_string (node));
}

/** The label of the port's group, or nothing. */
juce::String groupLabel (LilvWorld* world, const LilvPlugin* plugin, const LilvPort* port)
{
    const Node groupProperty (lilv_new_uri (world, LV2_PORT_GROUPS__group));
    const Node label (lilv_new_uri (world, rdfsLabel));
    const Nodes groups (lilv_port_get_value (plugin, port, groupProperty.get()));
    if (groups == nullptr || lilv_nodes_size (groups.get()) == 0)
        return {};
    return text (
        Node (lilv_world_get (world, lilv_nodes_get_first (groups.get()), label.get(), nullptr)).get());
}
} // namespace

std::vector<Lv2AudioOutput> readLv2AudioOutputs (const juce::File& bundle, const juce::String& uri)
{
    const std::unique_ptr<LilvWorld, WorldDeleter> world (lilv_world_new());
    const Node bundleUri (
        lilv_new_file_uri (world.get(), nullptr, (bundle.getFullPathName() + "/").toRawUTF8()));
    lilv_world_load_bundle (world.get(), bundleUri.get());
    const Node pluginUri (lilv_new_uri (world.get(), uri.toRawUTF8()));
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world.get()), pluginUri.get());
    if (plugin == nullptr)
        return {};

    const Node audio (lilv_new_uri (world.get(), LV2_CORE__AudioPort));
    const Node output (lilv_new_uri (world.get(), LV2_CORE__OutputPort));
    std::vector<Lv2AudioOutput> outputs;
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        if (! lilv_port_is_a (plugin, port, audio.get()) || ! lilv_port_is_a (plugin, port, output.get()))
            continue;
        outputs.push_back ({ text (lilv_port_get_symbol (plugin, port)),
                             text (Node (lilv_port_get_name (plugin, port)).get()),
                             groupLabel (world.get(), plugin, port) });
    }
    return outputs;
}
} // namespace plugincheck
