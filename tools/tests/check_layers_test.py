"""The layer check on small fixture trees: what it reports and what it lets pass."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(__file__), '..', 'check-layers')


def run_checker(files, layers):
    """Writes the fixture tree and its layers.txt, runs the checker; (exit status, output)."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), 'w', encoding='utf-8') as file:
                file.write(text)
        layers_path = os.path.join(root, 'layers.txt')
        with open(layers_path, 'w', encoding='utf-8') as file:
            file.write('\n'.join(layers) + '\n')
        done = subprocess.run([sys.executable, CHECKER, '--layers', layers_path, root],
                              capture_output=True, text=True, check=False)
        return done.returncode, done.stdout


# common <- server/core <- server/config; server/images uses server/config only.
CLEAN_LAYERS = [
    'platform/win32|orvanta_platform_win32|',
    'common|orvanta_common|orvanta_platform_win32',
    'server/core|orvanta_core|orvanta_common,orvanta_platform_win32,Qt6::Core',
    'server/config|orvanta_config|orvanta_core',
    'server/images|orvanta_images|orvanta_config',
    'server/images/tests|-|orvanta_images,orvanta_tests_support',
    'tests/support|orvanta_tests_support|orvanta_common',
]
CLEAN_FILES = {
    'platform/win32/include/win32/win32.h': '#pragma once\n',
    'common/paths.h': '#pragma once\n#include <QString>\n',
    'common/paths.cpp': '#include "common/paths.h"\n#include "win32/win32.h"\n',
    'server/core/logging.h': '#pragma once\n#include "common/paths.h"\n#include "win32/win32.h"\n',
    'server/core/logging.cpp': '#include "logging.h"\n#include <win32/win32.h>\n#include "build_info.h"\n',
    'server/config/config.h': '#pragma once\n#include "server/core/logging.h"\n',
    # Reaching common through core is fine: uses are transitive.
    'server/images/image.h': '#pragma once\n#include "server/config/config.h"\n#include "common/paths.h"\n',
    'server/images/tests/image_test.cpp': '#include "server/images/image.h"\n#include "tests/support/x.h"\n'
                                          '#include "win32/win32.h"\n',
    'tests/support/x.h': '#pragma once\n#include "common/paths.h"\n',
}


class CheckLayersTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        status, output = run_checker(CLEAN_FILES, CLEAN_LAYERS)
        self.assertEqual(status, 0, output)
        self.assertIn('0 faults', output)

    def test_forbidden_include_and_cycle_are_both_reported(self):
        files = dict(CLEAN_FILES)
        # An arrow pointing up: config includes images, which it does not declare.
        files['server/config/config.cpp'] = '#include "server/config/config.h"\n\n#include "server/images/image.h"\n'
        layers = CLEAN_LAYERS + ['a|orvanta_a|orvanta_b', 'b|orvanta_b|orvanta_c', 'c|orvanta_c|orvanta_a']
        status, output = run_checker(files, layers)
        self.assertEqual(status, 1, output)
        self.assertIn('server/config/config.cpp:3: includes "server/images/image.h": '
                      'server/config may not use server/images (it declares server/core)', output)
        self.assertIn('layers: the declarations form a cycle: a -> b -> c -> a', output)

    def test_a_part_of_a_source_kept_apart_is_read_as_a_source(self):
        files = dict(CLEAN_FILES)
        files['server/config/config.cpp'] = '#include "server/config/config.h"\n#include "config_tables.inc"\n'
        files['server/config/config_tables.inc'] = '#include "server/images/image.h"\n'
        status, output = run_checker(files, CLEAN_LAYERS)
        self.assertEqual(status, 1, output)
        self.assertIn('server/config/config_tables.inc:1: includes "server/images/image.h": '
                      'server/config may not use server/images (it declares server/core)', output)

    def test_house_rules(self):
        cases = [
            ('core uses another server folder',
             ['server/search|orvanta_search|', 'server/core|orvanta_core|orvanta_search'],
             'server/core is the ground floor of the server and uses no other server folder, but reaches server/search'),
            ('a client reaches the server through common',
             ['server/core|orvanta_core|', 'common|orvanta_common|orvanta_core', 'clients/cli|orvanta_clients_cli|orvanta_common'],
             'clients/cli is shared with the client programs and never uses server/, but reaches server/core'),
            ('a feature declares the Windows stand-in',
             ['platform/win32|orvanta_platform_win32|', 'server/images|orvanta_images|orvanta_platform_win32'],
             'server/images declares platform/win32'),
            ('a feature reaches the Windows implementations through another folder',
             ['server/platform/windows|orvanta_platform_windows|', 'server/hotkeys|orvanta_hotkeys|orvanta_platform_windows',
              'server/launcher|orvanta_launcher|orvanta_hotkeys'],
             'server/launcher reaches server/platform/windows; only server/app makes the Windows classes'),
        ]
        for name, layers, fault in cases:
            with self.subTest(name):
                status, output = run_checker({}, layers)
                self.assertEqual(status, 1, output)
                self.assertIn(fault, output)

    def test_only_the_start_up_and_tests_reach_the_windows_implementations(self):
        files = {'server/platform/windows/windows_shell.h': '#pragma once\n',
                 'server/app/server.cpp': '#include "server/platform/windows/windows_shell.h"\n',
                 'tests/support/dictation/fixture.h': '#include "server/platform/windows/windows_shell.h"\n'}
        layers = ['server/platform/windows|orvanta_platform_windows|',
                  'server/platform/windows/tests|-|orvanta_platform_windows',
                  'server/app|orvanta_app|orvanta_platform_windows',
                  'server/app/tests|-|orvanta_app,orvanta_platform_windows',
                  'tests/support/dictation|orvanta_tests_support_dictation|orvanta_platform_windows',
                  'bench|-|orvanta_platform_windows']
        status, output = run_checker(files, layers)
        self.assertEqual(status, 0, output)
        status, output = run_checker(files, layers + ['server/hotkeys|orvanta_hotkeys|orvanta_platform_windows'])
        self.assertEqual(status, 1, output)
        self.assertIn('layers: server/hotkeys reaches server/platform/windows', output)
        self.assertEqual(output.count('reaches server/platform/windows'), 1, output)

    def test_stand_in_is_not_reached_through_another_layer(self):
        # The stand-in's headers are on the include path, so a quoted include finds them too.
        for include in ('<win32/win32.h>', '"win32/win32.h"'):
            with self.subTest(include):
                files = dict(CLEAN_FILES)
                files['server/config/config.cpp'] = f'#include {include}\n'
                status, output = run_checker(files, CLEAN_LAYERS)
                self.assertEqual(status, 1, output)
                self.assertIn('server/config/config.cpp:1: includes "win32/win32.h": '
                              'server/config may not use platform/win32', output)

    def test_test_support_may_declare_the_stand_in(self):
        files = dict(CLEAN_FILES)
        files['tests/support/desktop/fixture.h'] = '#pragma once\n#include "win32/win32.h"\n'
        layers = CLEAN_LAYERS + ['tests/support/desktop|orvanta_tests_support_desktop|orvanta_platform_win32']
        status, output = run_checker(files, layers)
        self.assertEqual(status, 0, output)

    def test_vendored_headers_belong_to_their_folder(self):
        files = dict(CLEAN_FILES)
        files['third_party/whisper.cpp/include/whisper.h'] = '#pragma once\n#include "ggml.h"\n'
        files['third_party/whisper.cpp/ggml/include/ggml.h'] = '#pragma once\n'
        files['server/images/speech.cpp'] = '#include <whisper.h>\n'
        layers = CLEAN_LAYERS + ['third_party/whisper.cpp|orvanta_third_party_whisper.cpp|']
        status, output = run_checker(files, layers)
        self.assertEqual(status, 1, output)
        self.assertIn('server/images/speech.cpp:1: includes "whisper.h": server/images may not use third_party/whisper.cpp',
                      output)
        self.assertNotIn('whisper.h:2', output)

    def test_only_the_top_level_tools_and_build_folders_are_left_out(self):
        files = dict(CLEAN_FILES)
        bad = '#include "server/images/image.h"\n'
        files['server/config/tools/config_tools.cpp'] = bad
        files['tools/fuzzy/generate.cpp'] = bad
        files['build-asan/generated/moc_config.cpp'] = bad
        status, output = run_checker(files, CLEAN_LAYERS)
        self.assertEqual(status, 1, output)
        self.assertIn('server/config/tools/config_tools.cpp:1: includes "server/images/image.h": '
                      'server/config may not use server/images', output)
        self.assertIn('1 faults', output)

    def test_files_outside_declared_folders(self):
        files = dict(CLEAN_FILES)
        files['server/undeclared/thing.cpp'] = '#include "server/core/logging.h"\n'
        status, output = run_checker(files, CLEAN_LAYERS)
        self.assertEqual(status, 1, output)
        self.assertIn('server/undeclared/thing.cpp:1: includes "server/core/logging.h", but server/undeclared declares no layer',
                      output)


class DeclaredUsesTest(unittest.TestCase):
    def test_a_declared_use_needs_an_include_of_the_folder_itself(self):
        files = dict(CLEAN_FILES)
        # server/images reaches core through config, and only its views folder includes core.
        files['server/images/views/image_view.cpp'] = '#include "server/core/logging.h"\n'
        layers = [line for line in CLEAN_LAYERS if not line.startswith('server/images|')] + [
            'server/images|orvanta_images|orvanta_config,orvanta_core,Qt6::Gui',
            'server/images/views|orvanta_images_views|orvanta_images,orvanta_core',
            # A test folder's line is its program's link list, not a declaration.
            'server/images/tests|-|orvanta_images,orvanta_config,orvanta_tests_support',
        ]
        status, output = run_checker(files, layers)
        self.assertEqual(status, 1, output)
        self.assertIn('layers: server/images declares a use of server/core, but none of its files includes it', output)
        # The views folder includes only core: its use of images has nothing behind it.
        self.assertIn('layers: server/images/views declares a use of server/images, but none of its files includes it',
                      output)
        self.assertIn('2 faults', output)

    def test_link_only_uses(self):
        files = dict(CLEAN_FILES)
        files['server/qml/qml_types.h'] = '#pragma once\n'
        files['server/app/server.cpp'] = '#include "server/images/image.h"\n'
        layers = CLEAN_LAYERS + ['server/qml|orvanta_qml||', 'server/app|orvanta_app|orvanta_images|orvanta_qml']
        status, output = run_checker(files, layers)
        self.assertEqual(status, 0, output)

        files['server/app/qml_types.cpp'] = '#include "server/qml/qml_types.h"\n'
        status, output = run_checker(files, layers)
        self.assertEqual(status, 1, output)
        self.assertIn('layers: server/app declares server/qml under LINKS, but server/app/qml_types.cpp:1: includes '
                      '"server/qml/qml_types.h"; declare it under USES', output)



class FeatureHalvesTest(unittest.TestCase):
    LAYERS = CLEAN_LAYERS + [
        'server/root|orvanta_root|orvanta_config',
        'server/scripts|orvanta_scripts|orvanta_core',
        'server/scripts/views|orvanta_scripts_views|orvanta_scripts,orvanta_root',
        'server/scripts/tests|-|orvanta_scripts',
        'server/platform/windows|orvanta_platform_windows|orvanta_root',
        'server/app|orvanta_app|orvanta_scripts_views,orvanta_platform_windows',
    ]
    FILES = dict(CLEAN_FILES, **{
        'server/root/root_item.h': '#pragma once\n#include "server/config/config.h"\n'
                                   'class RootProvider : public QObject {};\n'
                                   'template <typename P> class TypedRootProvider : public RootProvider {};\n',
        'server/scripts/script_service.h': '#pragma once\n#include "server/core/logging.h"\nclass RootProvider;\n',
        'server/scripts/views/script_root_provider.h': '#pragma once\n#include "server/root/root_item.h"\n'
                                                       '#include "server/scripts/script_service.h"\n'
                                                       'class ScriptRootProvider : public TypedRootProvider<int> {};\n',
        'server/scripts/tests/fake_provider.h': 'class FakeProvider : public RootProvider {};\n',
        'server/platform/windows/win_settings_root_provider.h': '#include "server/root/root_item.h"\n'
                                                                'class WinSettingsRootProvider : public RootProvider {};\n',
        'server/app/search.cpp': '#include "server/scripts/views/script_root_provider.h"\n'
                                 '#include "server/platform/windows/win_settings_root_provider.h"\n',
    })

    def test_root_providers_stand_in_views_folders(self):
        status, output = run_checker(self.FILES, self.LAYERS)
        self.assertEqual(status, 0, output)

        cases = [
            ('beside the service', 'server/scripts/script_root_provider.h',
             '// Scripts as root items.\nclass ScriptRootProvider final\n    : public QObject,\n'
             '      public TypedRootProvider<ScriptPreferences> {\n};\n',
             'server/scripts/script_root_provider.h:2: ScriptRootProvider is a root provider, which stands in its '
             'feature\'s views/ folder above the root search, not in server/scripts'),
            ('in the view framework', 'server/views/provider.h', 'class ViewProvider : public ::RootProvider {};\n',
             'server/views/provider.h:1: ViewProvider is a root provider'),
            ('a struct', 'server/scripts/inline.cpp', '#include "x.h"\nstruct InlineProvider final : RootProvider {\n};\n',
             'server/scripts/inline.cpp:2: InlineProvider is a root provider'),
        ]
        for name, path, text, fault in cases:
            with self.subTest(name):
                files = dict(self.FILES, **{path: text})
                status, output = run_checker(files, self.LAYERS + ['server/views|orvanta_views|'])
                self.assertEqual(status, 1, output)
                self.assertIn(fault, output)
                self.assertIn('1 faults', output)

    @unittest.skipIf(shutil.which('cmake') is None, 'needs cmake')
    def test_the_configuration_refuses_views_below_the_root_search(self):
        layers_module = os.path.join(os.path.dirname(__file__), '..', '..', 'cmake', 'OrvantaLayers.cmake')
        folder = 'add_library({target} INTERFACE)\norvanta_layer()\n'
        for order, refused in ((['server/root', 'server/scripts/views'], False),
                               (['server/scripts/views', 'server/root'], True)):
            with self.subTest(order=order), tempfile.TemporaryDirectory() as root:
                for sub in order:
                    os.makedirs(os.path.join(root, sub))
                    target = 'orvanta_' + sub.removeprefix('server/').replace('/', '_')
                    with open(os.path.join(root, sub, 'CMakeLists.txt'), 'w', encoding='utf-8') as file:
                        file.write(folder.format(target=target))
                with open(os.path.join(root, 'CMakeLists.txt'), 'w', encoding='utf-8') as file:
                    file.write('cmake_minimum_required(VERSION 3.25)\nproject(fixture NONE)\n'
                               f'include({os.path.abspath(layers_module)})\n'
                               + ''.join(f'add_subdirectory({sub})\n' for sub in order))
                done = subprocess.run(['cmake', '-S', root, '-B', os.path.join(root, 'build')],
                                      capture_output=True, text=True, check=False)
                self.assertEqual(done.returncode != 0, refused, done.stdout + done.stderr)
                if refused:
                    # CMake wraps its messages.
                    self.assertIn('server/scripts/views is a feature\'s views/ folder, which stands above the root '
                                  'search: the root CMakeLists.txt adds it after server/root', ' '.join(done.stderr.split()))

    @unittest.skipIf(shutil.which('cmake') is None, 'needs cmake')
    def test_the_configuration_refuses_a_services_half_above_the_root_search(self):
        layers_module = os.path.join(os.path.dirname(__file__), '..', '..', 'cmake', 'OrvantaLayers.cmake')
        # server/ai has no views/ folder and may use the root search; server/speech has one and
        # may not, not even through server/ai.
        for ai_uses_root in (False, True):
            uses = {'server/root': '', 'server/ai': 'server/root' if ai_uses_root else '',
                    'server/speech': 'server/ai', 'server/speech/views': 'server/speech server/root'}
            with self.subTest(ai_uses_root=ai_uses_root), tempfile.TemporaryDirectory() as root:
                for sub, used in uses.items():
                    os.makedirs(os.path.join(root, sub))
                    target = 'orvanta_' + sub.removeprefix('server/').replace('/', '_')
                    with open(os.path.join(root, sub, 'CMakeLists.txt'), 'w', encoding='utf-8') as file:
                        file.write(f'add_library({target} INTERFACE)\norvanta_layer(USES {used})\n')
                with open(os.path.join(root, 'CMakeLists.txt'), 'w', encoding='utf-8') as file:
                    file.write('cmake_minimum_required(VERSION 3.25)\nproject(fixture NONE)\n'
                               f'include({os.path.abspath(layers_module)})\n'
                               + ''.join(f'add_subdirectory({sub})\n' for sub in uses))
                done = subprocess.run(['cmake', '-S', root, '-B', os.path.join(root, 'build')],
                                      capture_output=True, text=True, check=False)
                self.assertEqual(done.returncode != 0, ai_uses_root, done.stdout + done.stderr)
                if ai_uses_root:
                    self.assertIn('server/speech is the services half of a feature with a views/ folder, which '
                                  'stands below the root search, but it reaches server/root through server/ai',
                                  ' '.join(done.stderr.split()))

if __name__ == '__main__':
    unittest.main()
