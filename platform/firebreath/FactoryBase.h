// FB::FactoryBase: the module's one factory. The browser bridge asks it for a plugin object per
// plugin element and for the plugin's identity; the module derives its own factory from it and
// hands it out through getFactoryInstance.
#pragma once

#include "platform/firebreath/PluginCore.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include <string>

namespace FB {

class FactoryBase : public boost::enable_shared_from_this<FactoryBase> {
public:
    virtual ~FactoryBase();

    // A new plugin object for one plugin element of the given MIME type.
    virtual PluginCorePtr createPlugin(const std::string& mimetype) = 0;

    // Module-wide hooks: once when the bridge sets the module up, once when it releases it.
    virtual void globalPluginInitialize();
    virtual void globalPluginDeinitialize();

    // The identity the browsers read; by default the module's identity functions answer.
    virtual std::string getPluginName(const std::string& mimetype);
    virtual std::string getPluginDescription(const std::string& mimetype);
    virtual bool pluginGuiEnabled();
    // The MIME list in the NPAPI form "type:extensions:description;...".
    virtual std::string getMimeDescriptionList();
};

typedef boost::shared_ptr<FactoryBase> FactoryBasePtr;

}  // namespace FB

// Defined by the module: its one factory, made on the first call.
FB::FactoryBasePtr getFactoryInstance();

// The module's identity, defined by the module.
std::string getPluginName(const std::string& mimetype);
std::string getPluginDescription(const std::string& mimetype);
bool pluginGuiEnabled();
std::string getMimeDescriptionList();
