# -*- coding: utf-8 -*-
"""Copies speedconf's packages to the till, then runs library/speedconf_install.py there.

One task where there were two (a copy, then the install): every task costs the controller a
worker process for every till, even one it skips. Where the connection is lost, the result says
at which step ("copy" or "install"), as a till's line in the report does; "started" is the
controller's time when it began.
"""

import os
import time

from ansible.errors import AnsibleConnectionFailure
from ansible.plugins.action import ActionBase


class ActionModule(ActionBase):
    def run(self, tmp=None, task_vars=None):
        result = super().run(tmp, task_vars)
        # The controller's time when the till's first step began: the report's time of the run.
        result["started"] = time.strftime("%Y-%m-%d %H:%M:%S")
        args = dict(self._task.args)
        copied = []
        # Check mode installs nothing: nothing to copy either.
        if not self._play_context.check_mode:
            for deb in args.get("debs") or []:
                # A relative path is taken from the folder ansible-playbook was started in.
                local = os.path.realpath(os.path.expanduser(deb))
                if not os.path.isfile(local):
                    return dict(result, failed=True, step="copy", msg="no package file %s here" % local)
                remote = "/tmp/" + os.path.basename(local)
                try:
                    self._transfer_file(local, remote)
                except AnsibleConnectionFailure as error:
                    return dict(result, unreachable=True, step="copy", msg=str(error))
                except Exception as error:  # sftp or scp refused: the till's line says why
                    return dict(result, failed=True, step="copy", msg="%s: %s" % (remote, error))
                copied.append(remote)
        args["debs"] = copied
        try:
            result.update(self._execute_module(module_name="speedconf_install", module_args=args,
                                               task_vars=task_vars))
        except AnsibleConnectionFailure as error:
            return dict(result, unreachable=True, step="install", msg=str(error))
        result["step"] = "install"
        self._remove_tmp_path(self._connection._shell.tmpdir)
        return result
