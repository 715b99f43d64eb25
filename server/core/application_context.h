// The bundle handed to every view, every action and every command launch. The start-up builds
// it once the window controllers exist and tears it down last; receivers keep the pointer and
// own nothing of it.
#pragma once

class ChatWindowController;
class NavigationController;
class OverlayController;
class ServiceRegistry;
class SettingsController;

class ApplicationContext {
public:
  NavigationController *navigation = nullptr;
  OverlayController *overlay = nullptr;
  ServiceRegistry *services = nullptr; // the process-wide registry, never owned here
  SettingsController *settings = nullptr;
  ChatWindowController *chat = nullptr;
};
