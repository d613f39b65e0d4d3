"""Runs the worked examples of docs/examples.md as the page prints them, with `dt510` standing
for dt510-sim: the systemd service's command, the Home Assistant sensor's command and template,
and the node-exporter textfile script; the files of the examples folder, which the package
installs, are the page's blocks. Usage: examples_test.py EXAMPLES.md EXAMPLES-DIR DT510-SIM"""

import csv
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

import jinja2
import yaml

WORKED_VALUES = "1234,-100,0,32767,-32768,200"
UNITS = ("dt510-log.service", "dt510-log.timer", "dt510-textfile.service",
         "dt510-textfile.timer")
TEXTFILE_SCRIPT = "/usr/local/bin/dt510-textfile"


def examples(page):
    """The blocks that follow an <!-- example: NAME --> line, by name."""
    found = {}
    pattern = re.compile(r"<!-- example: (\S+) -->\n```\w*\n(.*?)\n```", re.S)
    for name, body in pattern.findall(page):
        found[name] = body + "\n"
    return found


def unit_settings(text):
    """The key=value lines of a systemd unit, each key with the list of its values."""
    settings = {}
    for line in text.splitlines():
        if "=" in line and not line.startswith(("#", "[")):
            key, value = line.split("=", 1)
            settings.setdefault(key, []).append(value)
    return settings


class Examples:
    def __init__(self, page, sim):
        self.blocks = examples(page)
        self.dir = tempfile.mkdtemp(prefix="dt510-examples-")
        bin_dir = os.path.join(self.dir, "bin")
        os.mkdir(bin_dir)
        # dt510 is the simulated PC; the meter's values or scenario come from DT510_SIM_ARGS.
        shim = os.path.join(bin_dir, "dt510")
        with open(shim, "w") as f:
            f.write('#!/bin/sh\nexec %s $DT510_SIM_ARGS "$@"\n' % shlex.quote(sim))
        os.chmod(shim, 0o755)
        self.path = bin_dir + os.pathsep + os.environ["PATH"]
        # Every block as a file, of the mode the package installs it with (systemd warns of a
        # unit others may write); the textfile service runs the script from here.
        self.script = os.path.join(self.dir, "dt510-textfile")
        for name, text in self.blocks.items():
            path = os.path.join(self.dir, name)
            with open(path, "w") as f:
                f.write(text.replace("ExecStart=" + TEXTFILE_SCRIPT, "ExecStart=" + self.script))
            os.chmod(path, 0o644)
        os.chmod(self.script, 0o755)

    def env(self, meter, extra=None):
        env = dict(os.environ, PATH=self.path, DT510_SIM_ARGS=meter)
        env.update(extra or {})
        return env

    def close(self):
        shutil.rmtree(self.dir)


def check_files(ex, folder):
    names = sorted(os.listdir(folder))
    assert names == sorted(ex.blocks), (names, sorted(ex.blocks))
    for name in names:
        with open(os.path.join(folder, name)) as f:
            assert f.read() == ex.blocks[name], name + " differs from its block"
    assert os.access(os.path.join(folder, "dt510-textfile"), os.X_OK)


def check_units(ex):
    """systemd's own reading of every unit."""
    for name in UNITS:
        settings = unit_settings(ex.blocks[name])
        if name.endswith(".timer"):
            assert settings["OnCalendar"] == ["minutely"], settings
        else:
            assert settings["Type"] == ["oneshot"], settings
    textfile = unit_settings(ex.blocks["dt510-textfile.service"])
    assert textfile["ExecStart"] == [TEXTFILE_SCRIPT], textfile
    # The one folder it may write is the script's.
    folder = re.search(r'TEXTFILE_DIR:-([^}]*)}', ex.blocks["dt510-textfile"]).group(1)
    assert textfile["ReadWritePaths"] == [folder], textfile
    assert textfile["ProtectSystem"] == ["strict"], textfile
    for name in UNITS:
        result = subprocess.run(["systemd-analyze", "verify", "--man=no",
                                 os.path.join(ex.dir, name)], capture_output=True, text=True)
        assert result.returncode == 0 and result.stderr == "", (name, result.stderr)


def check_systemd(ex):
    service = unit_settings(ex.blocks["dt510-log.service"])
    logs = os.path.join(ex.dir, "logs")
    os.mkdir(logs)
    environment = dict(e.split("=", 1) for e in service["Environment"])
    environment["LOGS_DIRECTORY"] = logs
    command = shlex.split(service["ExecStart"][0])
    for meter, status in ((WORKED_VALUES, 0), (WORKED_VALUES, 0), ("--scenario=silent", 69)):
        run = subprocess.run(command, env=ex.env("--values=" + meter if "," in meter else meter,
                                                  environment), capture_output=True, text=True)
        assert run.returncode == status, (run.returncode, run.stderr)
    with open(os.path.join(logs, "readings.csv"), newline="") as f:
        rows = list(csv.DictReader(f))
    assert [r["state"] for r in rows] == ["ok", "ok", "none"], rows
    assert rows[0]["P"] == "112.98" and rows[0]["r40105"] == "-32768", rows[0]
    assert rows[2]["P"] == "" and rows[2]["r40101"] == "", rows[2]


def check_home_assistant(ex):
    config = yaml.safe_load(ex.blocks["home-assistant.yaml"])
    sensor = config["command_line"][0]["sensor"]
    template = jinja2.Environment().from_string(sensor["value_template"])
    # Home Assistant runs the command through a shell.
    run = subprocess.run(sensor["command"], shell=True, env=ex.env("--values=" + WORKED_VALUES),
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    value_json = json.loads(run.stdout)
    assert template.render(value_json=value_json) == "112.98"
    for attribute in sensor["json_attributes"]:
        assert attribute in value_json, attribute
    assert value_json["Urms"] == 367.70 and value_json["cosFi"] == 0.01, value_json
    # No reply: the command fails, so the sensor takes no value.
    run = subprocess.run(sensor["command"], shell=True, env=ex.env("--scenario=silent"),
                         capture_output=True, text=True)
    assert run.returncode == 69, run.returncode
    assert run.stderr == "dt510-sim: no reply from the meter within 500 ms\n", run.stderr


METRIC_LINE = re.compile(r"^(dt510_[a-z_]+) (-?[0-9]+(\.[0-9]+)?)$")


def metrics(path):
    values = {}
    with open(path) as f:
        for line in f.read().splitlines():
            if line.startswith("# "):
                assert line.startswith(("# HELP dt510_", "# TYPE dt510_")), line
                continue
            match = METRIC_LINE.match(line)
            assert match, line
            values[match.group(1)] = float(match.group(2))
    return values


def check_textfile(ex):
    textfiles = os.path.join(ex.dir, "textfiles")
    os.mkdir(textfiles)
    prom = os.path.join(textfiles, "dt510.prom")

    def run_script(meter, path=None):
        env = ex.env(meter, {"TEXTFILE_DIR": textfiles})
        if path:
            env["PATH"] = path
        run = subprocess.run([ex.script], env=env, capture_output=True, text=True)
        assert os.listdir(textfiles) == ["dt510.prom"], os.listdir(textfiles)
        return run

    run = run_script("--values=" + WORKED_VALUES)
    assert run.returncode == 0, run.stderr
    with open(prom) as f:
        good = f.read()
    # jq missing, and dt510 failing (a usage error stands for a port that does not open): the
    # script fails, and the last metrics stay as they were.
    tools = os.path.join(ex.dir, "tools")
    os.mkdir(tools)
    for tool in ("mv", "rm"):
        os.symlink(shutil.which(tool), os.path.join(tools, tool))
    for meter, path in (("--values=" + WORKED_VALUES,
                         os.path.join(ex.dir, "bin") + os.pathsep + tools),
                        ("--no-such-option", None)):
        run = run_script(meter, path)
        assert run.returncode != 0, (meter, path)
        with open(prom) as f:
            assert f.read() == good, (meter, path)
    values = metrics(prom)
    expected = {"dt510_up": 1, "dt510_active_power_watts": 112.98,
                "dt510_reactive_power_var": -9.16, "dt510_apparent_power_va": 0,
                "dt510_voltage_volts": 367.70, "dt510_current_amperes": -8.16,
                "dt510_power_factor": 0.01}
    for name, value in expected.items():
        assert values.pop(name) == value, (name, value)
    assert set(values) == {"dt510_reading_timestamp_seconds"}, values
    # A dead meter: up 0 and no values at all.
    run = run_script("--scenario=silent")
    assert run.returncode == 0, run.stderr
    assert set(metrics(prom)) == {"dt510_up", "dt510_reading_timestamp_seconds"}
    assert metrics(prom)["dt510_up"] == 0


def main():
    with open(sys.argv[1]) as f:
        ex = Examples(f.read(), sys.argv[3])
    try:
        check_files(ex, sys.argv[2])
        for check in (check_units, check_systemd, check_home_assistant, check_textfile):
            check(ex)
            print("ok:", check.__name__)
    finally:
        ex.close()


if __name__ == "__main__":
    main()
