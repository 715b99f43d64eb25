"""tools/dev's host installs wait for the host's package lock.

Two first runs at once on a fresh machine, each with a cache of its own, both install mmdebstrap
on the host: the second must wait for the first, or for another program holding apt's locks,
instead of stopping at "Could not get lock". apt-get is a fake here that plays a held lock.
"""

import os
import pathlib
import shutil
import stat
import subprocess
import tempfile
import textwrap
import threading
import unittest

DEV = pathlib.Path(__file__).resolve().parents[1] / 'dev'

# Fails while the file "held" exists as apt fails on a held lock, logs each call, and "installs" a
# program by writing it into the fake's folder.
FAKE_APT = textwrap.dedent('''\
    #!/bin/bash
    here=$(dirname "$0")
    echo "$*" >> "$here/calls"
    if [ -e "$here/held" ]; then
        n=$(cat "$here/held")
        if [ "$n" -gt 0 ]; then
            echo $((n - 1)) > "$here/held"
            echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
            exit 100
        fi
    fi
    if [ -e "$here/broken" ]; then
        echo "E: The repository does not have a Release file." >&2
        exit 100
    fi
    case " $* " in
        *" install "*)
            for program in "${@: -1}"; do
                sleep 0.2
                printf '#!/bin/sh\\n' > "$here/$program"
                chmod +x "$here/$program"
            done ;;
    esac
''')


class HostInstallTest(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.folder, True)
        fake = self.folder / 'apt-get'
        fake.write_text(FAKE_APT)
        fake.chmod(fake.stat().st_mode | stat.S_IXUSR)

    def install(self, program='mmdebstrap-fake'):
        environment = dict(os.environ, PATH=f'{self.folder}:/usr/bin:/bin',
                           HOST_PACKAGES_LOCK=str(self.folder / 'lock'),
                           HOST_LOCK_WAIT='60', HOST_LOCK_POLL='0.05')
        return subprocess.run(['bash', '-c', f'source "{DEV}" && host_install {program}'],
                              env=environment, capture_output=True, text=True, timeout=120)

    def calls(self):
        path = self.folder / 'calls'
        return path.read_text().splitlines() if path.exists() else []

    def test_a_held_lock_is_waited_for_and_the_program_installed(self):
        (self.folder / 'held').write_text('3')
        result = self.install()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("waiting for the host's package lock", result.stderr)
        self.assertTrue((self.folder / 'mmdebstrap-fake').exists())
        updates = [call for call in self.calls() if call.endswith('update -q')]
        self.assertEqual(len(updates), 4)

    def test_two_first_runs_at_once_install_once_and_both_succeed(self):
        results = []
        runs = [threading.Thread(target=lambda: results.append(self.install())) for _ in range(2)]
        for run in runs:
            run.start()
        for run in runs:
            run.join()
        for result in results:
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertNotIn('Could not get lock', result.stderr)
        installs = [call for call in self.calls() if ' install ' in f' {call} ']
        self.assertEqual(len(installs), 1, self.calls())

    def test_another_failure_is_not_waited_for(self):
        (self.folder / 'broken').write_text('')
        result = self.install()
        self.assertNotEqual(result.returncode, 0)
        self.assertIn('Release file', result.stderr + result.stdout)
        self.assertEqual(len(self.calls()), 1)

    def test_a_program_already_there_is_not_installed(self):
        result = self.install('bash')
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.calls(), [])


if __name__ == '__main__':
    unittest.main()
