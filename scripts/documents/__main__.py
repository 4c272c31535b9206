# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The sigsend developers
"""/usr/bin/python3 -I -B scripts/documents COMMAND ARGS...: the package's
commands for what is not Python (CMake, the root, provisioning, tests),
each the function of the module it names; a refusal exits 1."""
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
