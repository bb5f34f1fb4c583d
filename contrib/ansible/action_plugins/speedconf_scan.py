# -*- coding: utf-8 -*-
"""Runs the scan on the till and makes the till's lines for the report from it, in one task.

A task costs the controller a worker process for every till: the lines were a task of their own.
Here they come back in the result as "rows": a line per port, or one line for the till that says
why it has none. A till whose preparation failed (outcome given) is not scanned; one that drops,
or whose task reaches its time limit, still gets its line, with when the loss was noticed.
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


def till_rows(args, scan, lost, timed_out):
    common = {"till": args["till"], "tool_version": args.get("tool_version") or "",
              "scan_seconds": seconds(scan.get("delta")), "scan_started": scan.get("start")}
    if args.get("kept"):
        common["kept"] = args["kept"]
    stdout = scan.get("stdout") or ""
    report = json.loads(stdout) if stdout.startswith("{") else {}
    rows = [dict(port, **common, register=(port.get("fields") or [""])[0])
            for port in report.get("ports", [])]
    if rows:
        return rows
    prepared = args.get("outcome") or ""
    if prepared:
        line = {"outcome": prepared, "reason": args.get("reason") or "", "message": args.get("message") or ""}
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
        line["step"] = args.get("step") if prepared else "scan"
    if args.get("holder"):
        line["holder"] = args["holder"]
    return [dict(common, **line)]


class ActionModule(ActionBase):
    def run(self, tmp=None, task_vars=None):
        result = super().run(tmp, task_vars)
        args = self._task.args
        if args.get("outcome"):
            return dict(result, changed=False, ran=False, rows=till_rows(args, {}, False, False))
        scan, lost, timed_out = {}, False, False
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
        scan.pop("failed", None)  # the line says what went wrong; the till's run goes on
        result.update(scan, changed=False, ran=not lost and not timed_out or "rc" in scan,
                      rows=till_rows(args, scan, lost, timed_out))
        return result
