// The one owner of every long-lived service of the server. The start-up fills it one service at
// a time and destroys it last; everyone else asks it for a service, and gets null for a service
// that was never set. The members are destroyed in the reverse of their declaration order.
// Services are only forward-declared here: the deleter of each member is fixed where the setter
// is called, with the complete type, so any folder can include this header cheaply. A window
// enters the registry it was made with for its QML engine (qmlSingletonInstances), so that the
// QML singletons that stand for a service serve that window's.
#pragma once

#include <QObject>

#include <concepts>
#include <memory>

class AbstractAudioControl;
class AbstractMediaControl;
class AbstractPowerManager;
class AbstractSelectionService;
class AbstractSnippetServer;
class AppRuntime;
class AppService;
class ApplicationContext;
class BrowserExtensionService;
class CalculatorService;
class ClipboardService;
class DictationService;
class ExtensionManager;
class ExtensionRegistry;
class FileChooserService;
class FileService;
class FontService;
class GlobalShortcutService;
class GlyphService;
class LocalModelRegistry;
class LocalStorageService;
class NewsService;
class OAuthService;
class OrvantaStoreService;
class PasteService;
class RaycastStoreService;
class RootItemManager;
class ScreenshotService;
class ScriptCommandService;
class ShortcutService;
class SnippetService;
class TelemetryService;
class ThemeService;
class ToastService;
class UpdateService;
class WallpaperManager;
class WindowManager;
namespace AI {
class ConversationStore;
class Service;
class ToolRegistry;
} // namespace AI
namespace config {
class Manager;
}
namespace core {
class MainDatabase;
}

// Owns one object exclusively, like unique_ptr, but its deleter is captured when the object is
// handed over, so the owner's own destruction needs no complete type.
template <typename T> class RegistryMember {
public:
  RegistryMember() = default;
  RegistryMember(const RegistryMember &) = delete;
  RegistryMember &operator=(const RegistryMember &) = delete;
  ~RegistryMember() { replace(nullptr, nullptr); }

  T *get() const { return m_object; }

  // Stores the new object, then destroys the old one.
  template <typename U = T>
    requires std::same_as<U, T>
  void reset(std::unique_ptr<U> object) {
    replace(object.release(), [](T *old) { delete old; });
  }

private:
  void replace(T *object, void (*deleter)(T *)) {
    T *old = m_object;
    void (*oldDeleter)(T *) = m_deleter;
    m_object = object;
    m_deleter = deleter;
    if (old)
      oldDeleter(old);
  }

  T *m_object = nullptr;
  void (*m_deleter)(T *) = nullptr;
};

// A getter `name()` and a setter `setName(std::unique_ptr<Type>)` per member; the setter stays a
// template so that it compiles only where it is called, with Type complete.
#define ORVANTA_REGISTRY_MEMBER(Type, name, Name)                                                                      \
public:                                                                                                                \
  Type *name() const { return m_##name.get(); }                                                                        \
  template <typename T = Type>                                                                                         \
    requires std::same_as<T, Type>                                                                                     \
  void set##Name(std::unique_ptr<T> object) {                                                                          \
    m_##name.reset(std::move(object));                                                                                 \
  }                                                                                                                    \
                                                                                                                       \
private:                                                                                                               \
  RegistryMember<Type> m_##name;

class ServiceRegistry : public QObject {
  Q_OBJECT

public:
  ServiceRegistry() { s_instance = this; }
  ServiceRegistry(const ServiceRegistry &) = delete;
  ServiceRegistry &operator=(const ServiceRegistry &) = delete;

  // The most recently constructed registry; services still reach it while the registry's members
  // are destroyed, and null once it is gone, so a later caller (another test's object, say) never
  // gets a destroyed registry.
  static ServiceRegistry *instance() { return s_instance; }

private:
  // The first member, so it goes after every service.
  struct InstanceRelease {
    ServiceRegistry *owner;
    ~InstanceRelease() {
      if (s_instance == owner)
        s_instance = nullptr;
    }
  };
  InstanceRelease m_instanceRelease{this};

  // Next, so that every service and view that follows the theme goes before it.
  ORVANTA_REGISTRY_MEMBER(ThemeService, themeService, ThemeService)

  ORVANTA_REGISTRY_MEMBER(WindowManager, windowManager, WindowManager)
  ORVANTA_REGISTRY_MEMBER(WallpaperManager, wallpaperManager, WallpaperManager)
  ORVANTA_REGISTRY_MEMBER(AppService, appService, AppService)
  ORVANTA_REGISTRY_MEMBER(core::MainDatabase, mainDatabase, MainDatabase)
  ORVANTA_REGISTRY_MEMBER(LocalStorageService, localStorage, LocalStorage)

public:
  // Where passwords go: the local storage, which keeps them while the main database cannot be
  // used and stores them once it can.
  LocalStorageService *passwordStorage() const { return localStorage(); }
  ORVANTA_REGISTRY_MEMBER(ExtensionManager, extensionManager, ExtensionManager)

public:
  // Where the window controllers are, once they exist; the registry does not own them.
  ApplicationContext *appContext() const { return m_appContext; }
  void setAppContext(ApplicationContext *context) { m_appContext = context; }

private:
  ApplicationContext *m_appContext = nullptr;

  ORVANTA_REGISTRY_MEMBER(ClipboardService, clipboard, Clipboard)
  ORVANTA_REGISTRY_MEMBER(FontService, fontService, FontService)
  ORVANTA_REGISTRY_MEMBER(ScreenshotService, screenshotService, ScreenshotService)
  ORVANTA_REGISTRY_MEMBER(RootItemManager, rootItemManager, RootItemManager)
  ORVANTA_REGISTRY_MEMBER(config::Manager, config, Config)
  ORVANTA_REGISTRY_MEMBER(ShortcutService, shortcutService, ShortcutService)
  ORVANTA_REGISTRY_MEMBER(ToastService, toastService, ToastService)
  ORVANTA_REGISTRY_MEMBER(GlyphService, glyphService, GlyphService)
  ORVANTA_REGISTRY_MEMBER(CalculatorService, calculator, Calculator)
  ORVANTA_REGISTRY_MEMBER(FileService, fileService, FileService)
  ORVANTA_REGISTRY_MEMBER(RaycastStoreService, raycastStore, RaycastStore)
  ORVANTA_REGISTRY_MEMBER(OrvantaStoreService, orvantaStore, OrvantaStore)
  ORVANTA_REGISTRY_MEMBER(ExtensionRegistry, extensionRegistry, ExtensionRegistry)
  ORVANTA_REGISTRY_MEMBER(OAuthService, oauthTokenStore, OauthTokenStore)
  ORVANTA_REGISTRY_MEMBER(AbstractPowerManager, powerManager, PowerManager)
  ORVANTA_REGISTRY_MEMBER(ScriptCommandService, scriptCommands, ScriptCommands)
  ORVANTA_REGISTRY_MEMBER(BrowserExtensionService, browserExtension, BrowserExtension)
  ORVANTA_REGISTRY_MEMBER(AbstractSnippetServer, snippetServer, SnippetServer)
  ORVANTA_REGISTRY_MEMBER(SnippetService, snippetService, SnippetService)
  ORVANTA_REGISTRY_MEMBER(PasteService, pasteService, PasteService)
  ORVANTA_REGISTRY_MEMBER(AbstractSelectionService, selectionService, SelectionService)
  ORVANTA_REGISTRY_MEMBER(FileChooserService, fileChooser, FileChooser)
  ORVANTA_REGISTRY_MEMBER(NewsService, newsService, NewsService)
  ORVANTA_REGISTRY_MEMBER(TelemetryService, telemetryService, TelemetryService)
  ORVANTA_REGISTRY_MEMBER(UpdateService, updateService, UpdateService)
  ORVANTA_REGISTRY_MEMBER(AbstractAudioControl, audioControl, AudioControl)
  ORVANTA_REGISTRY_MEMBER(AbstractMediaControl, mediaControl, MediaControl)
  ORVANTA_REGISTRY_MEMBER(AppRuntime, appRuntime, AppRuntime)
  ORVANTA_REGISTRY_MEMBER(GlobalShortcutService, globalShortcuts, GlobalShortcuts)
  ORVANTA_REGISTRY_MEMBER(LocalModelRegistry, localModelRegistry, LocalModelRegistry)
  ORVANTA_REGISTRY_MEMBER(AI::Service, ai, Ai)
  ORVANTA_REGISTRY_MEMBER(DictationService, dictation, Dictation)
  ORVANTA_REGISTRY_MEMBER(AI::ToolRegistry, toolRegistry, ToolRegistry)
  ORVANTA_REGISTRY_MEMBER(AI::ConversationStore, conversationStore, ConversationStore)

private:
  inline static ServiceRegistry *s_instance = nullptr;
};

#undef ORVANTA_REGISTRY_MEMBER
