# -*- coding: utf-8 -*-
"""Copies speedconf's packages to the till, then runs library/speedconf_install.py there.

One task where there were two (a copy, then the install): every task costs the controller a
worker process for every till, even one it skips. The result says what came of it as a till's
line in the report does ("outcome", "reason", "message"; "" where the till is ready), and, where
the connection is lost, at which step ("copy" or "install"); "started" is the controller's time
when it began. The scan's action prepares its till with this one's prepare().
"""

import os
import time

from ansible.errors import AnsibleConnectionFailure
from ansible.executor.task_executor import TaskTimeoutError
from ansible.plugins.action import ActionBase


def with_outcome(result):
    """The result with what it means for the till: the outcome, its reason and its message."""
    step, msg = result.setdefault("step", "install"), result.get("msg") or ""
    if result.get("unreachable"):
        outcome = "unreachable"
        message = "unreachable at the %s step (noticed at %s): %s" % (step, time.strftime("%H:%M:%S"), msg)
    elif result.get("failed"):
        # Only the module names a reason: without one, the step itself went wrong.
        outcome = "install_failed" if result.get("reason") else "failed"
        message = "%s: %s" % (step, msg or "failed")
    elif not result.get("version"):
        outcome, message = "not_installed", "speedconf-cli is not installed: give its package with -e speedconf_deb=FILE"
    else:
        outcome, message = "", ""
    return dict(result, outcome=outcome, message=message, reason=result.get("reason") or "")


class ActionModule(ActionBase):
    def run(self, tmp=None, task_vars=None):
        result = super().run(tmp, task_vars)
        result.update(self.prepare(self._task.args, task_vars))
        return result

    def prepare(self, args, task_vars):
        """Copies and installs the packages of args["debs"], or learns the version where none."""
        # The controller's time when the till's first step began: the report's time of the run.
        result = {"started": time.strftime("%Y-%m-%d %H:%M:%S")}
        copied = []
        # Check mode installs nothing: nothing to copy either.
        if not self._play_context.check_mode:
            for deb in args.get("debs") or []:
                # A relative path is taken from the folder ansible-playbook was started in.
                local = os.path.realpath(os.path.expanduser(deb))
                if not os.path.isfile(local):
                    return with_outcome(dict(result, failed=True, step="copy", msg="no package file %s here" % local))
                remote = "/tmp/" + os.path.basename(local)
                try:
                    self._transfer_file(local, remote)
                except AnsibleConnectionFailure as error:
                    return with_outcome(dict(result, unreachable=True, step="copy", msg=str(error)))
                except Exception as error:  # sftp or scp refused: the till's line says why
                    return with_outcome(dict(result, failed=True, step="copy", msg="%s: %s" % (remote, error)))
                copied.append(remote)
        module_args = {"debs": copied, "lock_timeout": args.get("lock_timeout", 60)}
        try:
            result.update(self._execute_module(module_name="speedconf_install", module_args=module_args,
                                               task_vars=task_vars))
        except AnsibleConnectionFailure as error:
            return with_outcome(dict(result, unreachable=True, step="install", msg=str(error)))
        except TaskTimeoutError:
            return with_outcome(dict(result, failed=True, step="install", msg="the task's own time limit ended it"))
        self._remove_tmp_path(self._connection._shell.tmpdir)
        return with_outcome(result)
