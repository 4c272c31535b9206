# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The sigsend developers
"""The package's commands for what is not Python: /usr/bin/python3 -I -B
scripts/documents COMMAND ARGS... A refusal prints its reason on stderr and
exits 1.

  architectures COLUMN...   the named columns of cmake/architectures.txt's rows
  notices OUTDIR BINARY MAP VERSION REVISION COMPILER LICENSE HOMEPAGE DESCRIPTION
                            a build's documents, for CMake (build.py)
  set SET TARBALL REVISION SUITE...
                            the release set, inside the root (set.py)
  tarball REPOSITORY REVISION TARBALL
                            the source tarball of a commit (tarball.py)
  files VERSION             every file of a release but SHA256SUMS (set.py)
"""
import os, sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from documents import architectures, base, build, set as release_set, tarball  # noqa: E402

TABLE = os.path.join(os.path.dirname(__file__), "..", "..", "cmake", "architectures.txt")


def columns(args):
    if not args:
        raise ValueError("architectures: name the columns to print")
    sys.stdout.write(architectures.columns(architectures.read(TABLE), args))


def files(args):
    sys.stdout.write("".join(name + "\n" for name in release_set.names(args[0], architectures.read(TABLE))))


COMMANDS = {"architectures": columns, "files": files, "tarball": lambda args: tarball.make(*args),
            "notices": build.main, "set": release_set.main}


def main(argv):
    if not argv or argv[0] not in COMMANDS:
        print(f"usage: documents {'|'.join(COMMANDS)} ARGS...", file=sys.stderr)
        return 2
    try:
        COMMANDS[argv[0]](argv[1:])
    except (ValueError, OSError, base.Refusal) as error:
        print(error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
