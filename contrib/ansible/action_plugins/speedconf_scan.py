# -*- coding: utf-8 -*-
"""Prepares the till, runs the scan on it and makes the till's lines for the report, in one task.

A task costs the controller a worker process for every till: the preparation and the lines were
tasks of their own. The preparation is the install action's own (action_plugins/
speedconf_install.py). The lines come back in the result as "rows": a line per port, or one line
for the till that says why it has none. A till whose preparation failed is not scanned; one that
drops, or whose task reaches its time limit, still gets its line, with when the loss was noticed.
"""

import json
import time

from ansible.errors import AnsibleConnectionFailure
from ansible.executor.task_executor import TaskTimeoutError
from ansible.plugins.action import ActionBase


def seconds(delta):
    """The command module's "0:00:06.123456" as seconds, to a tenth; None without one."""
    if not delta:
        return None
    hours, minutes, rest = delta.split(":")
    return round(int(hours) * 3600 + int(minutes) * 60 + float(rest), 1)


def till_rows(args, prepared, scan, lost, timed_out):
    common = {"till": args["till"], "tool_version": prepared.get("version") or "",
              "scan_seconds": seconds(scan.get("delta")), "scan_started": scan.get("start")}
    if prepared.get("kept"):
        common["kept"] = prepared["kept"]
    stdout = scan.get("stdout") or ""
    report = json.loads(stdout) if stdout.startswith("{") else {}
    rows = [dict(port, **common, register=(port.get("fields") or [""])[0])
            for port in report.get("ports", [])]
    if rows:
        return rows
    if prepared["outcome"]:
        line = {key: prepared[key] for key in ("outcome", "reason", "message")}
    elif lost:
        line = {"outcome": "unreachable", "reason": "",
                "message": "lost during the scan (noticed at %s): %s" % (time.strftime("%H:%M:%S"), scan.get("msg", ""))}
    elif "ports" in report:
        line = {"outcome": "no_serial_port", "reason": "", "message": "no serial port on the till"}
    elif timed_out:
        line = {"outcome": "scan_failed", "reason": "timed_out",
                "message": "the scan took longer than %s s" % args["limit"]}
    else:
        line = {"outcome": "scan_failed", "reason": "",
                "message": "exit status %s: %s" % (scan.get("rc", ""),
                                                   (scan.get("stderr") or scan.get("msg") or "").strip())}
    if line["outcome"] == "unreachable":
        line["step"] = prepared["step"] if prepared["outcome"] else "scan"
    if prepared.get("holder"):
        line["holder"] = prepared["holder"]
    return [dict(common, **line)]


class ActionModule(ActionBase):
    def run(self, tmp=None, task_vars=None):
        result = super().run(tmp, task_vars)
        args = self._task.args
        installer = self._shared_loader_obj.action_loader.get(
            "speedconf_install", task=self._task, connection=self._connection, play_context=self._play_context,
            loader=self._loader, templar=self._templar, shared_loader_obj=self._shared_loader_obj)
        prepared = installer.prepare(args, task_vars)
        result.update(started=prepared["started"], version=prepared.get("version") or "",
                      changed=prepared.get("changed", False))
        if prepared["outcome"]:
            return dict(result, ran=False, rows=till_rows(args, prepared, {}, False, False))
        scan, lost, timed_out = {}, False, False
        # The scan only listens and asks: check mode runs it too, though it installed nothing.
        check_mode, self._task.check_mode = self._task.check_mode, False
        try:
            scan = self._execute_module(module_name="ansible.builtin.command",
                                        module_args={"argv": args["argv"]}, task_vars=task_vars)
            # `timeout` ended the tool with SIGTERM (124), or SIGKILL after its grace (137).
            timed_out = scan.get("rc") in (124, 137)
        except AnsibleConnectionFailure as error:
            lost = True
            scan = {"unreachable": True, "msg": str(error)}
        except TaskTimeoutError:
            timed_out = True
            scan = {"msg": "the task's own time limit ended it"}
        finally:
            self._task.check_mode = check_mode
        scan.pop("failed", None)  # the line says what went wrong; the till's run goes on
        scan.pop("changed", None)  # a scan changes nothing on the till
        result.update(scan, ran=not lost and not timed_out or "rc" in scan,
                      rows=till_rows(args, prepared, scan, lost, timed_out))
        return result
