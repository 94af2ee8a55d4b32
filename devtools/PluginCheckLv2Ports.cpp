#include "PluginCheckLv2Ports.h"

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/presets/presets.h>
#include <lv2/units/units.h>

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

using World = std::unique_ptr<LilvWorld, WorldDeleter>;

World worldWith (const juce::File& bundle)
{
    World world (lilv_world_new());
    const Node bundleUri (
        lilv_new_file_uri (world.get(), nullptr, (bundle.getFullPathName() + "/").toRawUTF8()));
    lilv_world_load_bundle (world.get(), bundleUri.get());
    return world;
}

const LilvPlugin* pluginOf (LilvWorld* world, const juce::String& uri)
{
    const Node pluginUri (lilv_new_uri (world, uri.toRawUTF8()));
    return lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri.get());
}

/** The value of the subject's property, or nothing. */
juce::String valueOf (LilvWorld* world, const LilvNode* subject, const char* property)
{
    const Node predicate (lilv_new_uri (world, property));
    return text (Node (lilv_world_get (world, subject, predicate.get(), nullptr)).get());
}
} // namespace

std::vector<Lv2AudioOutput> readLv2AudioOutputs (const juce::File& bundle, const juce::String& uri)
{
    const auto world = worldWith (bundle);
    const auto* plugin = pluginOf (world.get(), uri);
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

Lv2Extras readLv2Extras (const juce::File& bundle, const juce::String& uri)
{
    const auto world = worldWith (bundle);
    Lv2Extras extras;
    const auto* plugin = pluginOf (world.get(), uri);
    if (plugin == nullptr)
        return extras;
    // The parameters are described in the files that the manifest only refers to.
    lilv_world_load_resource (world.get(), lilv_plugin_get_uri (plugin));
    const Node type (lilv_new_uri (world.get(), LILV_NS_RDF "type"));
    const Node parameter (lilv_new_uri (world.get(), LV2_CORE_PREFIX "Parameter"));
    const Nodes parameters (lilv_world_find_nodes (world.get(), nullptr, type.get(), parameter.get()));
    LILV_FOREACH (nodes, i, parameters.get())
    {
        const auto* subject = lilv_nodes_get (parameters.get(), i);
        extras.parameterUnits[valueOf (world.get(), subject, rdfsLabel)] =
            valueOf (world.get(), subject, LV2_UNITS__unit);
    }
    const Node preset (lilv_new_uri (world.get(), LV2_PRESETS__Preset));
    const Nodes presets (lilv_plugin_get_related (plugin, preset.get()));
    LILV_FOREACH (nodes, i, presets.get())
    extras.presetLabels.add (valueOf (world.get(), lilv_nodes_get (presets.get(), i), rdfsLabel));
    return extras;
}
} // namespace plugincheck
