#!/usr/bin/python3
# -*- coding: utf-8 -*-
"""Installs speedconf's packages on a till and says which version of speedconf-cli is there.

One round trip for what took four (install, remove the copies, ask the version): on a fleet the
controller's cost is a connection per step and till. apt's own words are kept where it fails, since
"locked by process 812 (unattended-upgr)" tells the reader what to do and a summary does not.
"""

import os
import re
import shutil
import subprocess

from ansible.module_utils.basic import AnsibleModule

DOCUMENTATION = r"""
module: speedconf_install
short_description: Install speedconf's packages and learn the version of speedconf-cli
description:
  - Installs the packages given with apt-get, their dependencies from the till's mirror, unless the
    till has the same version or a newer one (kept, never downgraded), removes the files and says
    which version of speedconf-cli the till has. In check mode it installs nothing.
options:
  debs:
    description: Package files on the till, removed afterwards.
    type: list
    elements: path
    default: []
  lock_timeout:
    description: Seconds to wait for another apt or dpkg to release dpkg's lock.
    type: int
    default: 60
"""

RETURN = r"""
version:
  description: The installed version of speedconf-cli; empty when the tool is not there.
  type: str
kept:
  description: Packages kept because the till has a newer version, as "NAME VERSION (offered X)".
  type: list
reason:
  description: When it failed, why (dpkg_locked, apt_failed, unreadable_package).
  type: str
holder:
  description: When dpkg is locked, the process that holds it, as apt names it.
  type: dict
"""

LOCK_HOLDER = re.compile(r"held by process (\d+)(?: \(([^)]*)\))?")
LOCKED = re.compile(r"Could not get lock|Unable to acquire the dpkg frontend lock|dpkg was interrupted")


def run(command):
    result = subprocess.run(command, capture_output=True, text=True, errors="replace",
                            env=dict(os.environ, LC_ALL="C.UTF-8", DEBIAN_FRONTEND="noninteractive"),
                            check=False)
    return result.returncode, result.stdout.strip(), result.stderr.strip()


def package_field(deb, field):
    status, out, err = run(["dpkg-deb", "--field", deb, field])
    if status != 0:
        raise ValueError(err or "%s is no Debian package" % deb)
    return out


def installed_version(package):
    status, out, _ = run(["dpkg-query", "--show", "--showformat", "${db:Status-Abbrev}${Version}",
                          package])
    # "ii " and a version for a package that is installed; anything else is not.
    return out[3:] if status == 0 and out.startswith("ii ") else ""


def is_newer(version, than):
    return run(["dpkg", "--compare-versions", version, "gt", than])[0] == 0


def apt_failure(text):
    """The reason, the holder of dpkg's lock where apt names one, and apt's own error lines."""
    errors = " ".join(line for line in text.splitlines() if line.startswith("E:")) or text
    if not LOCKED.search(text):
        return "apt_failed", None, errors
    holder = LOCK_HOLDER.search(text)
    if not holder:
        return "dpkg_locked", None, "dpkg is locked by another process: " + errors
    pid, name = int(holder.group(1)), holder.group(2) or ""
    shown = "%d (%s)" % (pid, name) if name else str(pid)
    return "dpkg_locked", {"pid": pid, "name": name}, "dpkg is locked by process %s: %s" % (shown, errors)


def tool_version():
    """The package's version where speedconf-cli is installed from one, else the tool's own word."""
    status, out, _ = run(["speedconf-cli", "--version"]) if shutil.which("speedconf-cli") else (1, "", "")
    if status != 0 or not out.startswith("speedconf-cli "):
        return ""
    return installed_version("speedconf-cli") or out.split()[-1]


def install(module, debs):
    """Installs what is not there at that version or newer; returns (changed, kept)."""
    wanted, kept = [], []
    for deb in debs:
        package, offered = package_field(deb, "Package"), package_field(deb, "Version")
        present = installed_version(package)
        if present and is_newer(present, offered):
            kept.append("%s %s (offered %s)" % (package, present, offered))
        elif present != offered:
            wanted.append(deb)
    if not wanted or module.check_mode:
        return bool(wanted), kept
    # apt-get rather than dpkg: the dependencies come from the till's own mirror.
    status, out, err = run(["apt-get", "install", "--yes", "--no-install-recommends",
                            "-o", "DPkg::Lock::Timeout=%d" % module.params["lock_timeout"]]
                           + [os.path.abspath(deb) for deb in wanted])
    if status != 0:
        reason, holder, message = apt_failure(err + "\n" + out)
        module.fail_json(msg=message, reason=reason, holder=holder, kept=kept, version=tool_version())
    return True, kept


def main():
    module = AnsibleModule(
        argument_spec=dict(debs=dict(type="list", elements="path", default=[]),
                           lock_timeout=dict(type="int", default=60)),
        supports_check_mode=True)
    debs = module.params["debs"]
    try:
        changed, kept = install(module, debs)
    except ValueError as error:
        module.fail_json(msg=str(error), reason="unreadable_package")
    finally:
        if not module.check_mode:
            for deb in debs:
                if os.path.exists(deb):
                    os.remove(deb)
    module.exit_json(changed=changed, kept=kept, version=tool_version())


if __name__ == "__main__":
    main()
