#include "plugin/PluginFactory.h"

#include "plugin/KestovanOrvekPlugin.h"

#include <boost/make_shared.hpp>

PluginFactory::~PluginFactory() = default;

FB::PluginCorePtr PluginFactory::createPlugin(const std::string&) { return boost::make_shared<KestovanOrvekPlugin>(); }

void PluginFactory::globalPluginInitialize() { KestovanOrvekPlugin::StaticInitialize(); }

void PluginFactory::globalPluginDeinitialize() { KestovanOrvekPlugin::StaticDeinitialize(); }

FB::FactoryBasePtr getFactoryInstance() {
    // Made on the first call and kept until the module is unloaded; the static's destructor is the
    // release, and it runs before the MIME map's, which was made at load.
    static boost::shared_ptr<PluginFactory> factory;
    static bool made = false;
    if (!made) {
        made = true;
        try {
            factory = boost::make_shared<PluginFactory>();
        } catch (...) {
            made = false;  // the next call tries again
            throw;
        }
    }
    return factory;
}
