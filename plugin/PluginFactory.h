// The module's one factory: the framework asks it for a plugin object per plugin element on a page,
// and runs its module-wide hooks when it sets the module up and releases it.
#pragma once

#include "platform/firebreath/FactoryBase.h"

#include <string>

class PluginFactory : public FB::FactoryBase {
public:
    ~PluginFactory() override;

    // A new KestovanOrvekPlugin; the MIME type is not looked at, the module has only one.
    FB::PluginCorePtr createPlugin(const std::string& mimetype) override;
    void globalPluginInitialize() override;
    void globalPluginDeinitialize() override;
};
