#!/usr/bin/env python3
"""Writes the factory presets of both editions as .lumopreset files.

Each preset is given in musical terms (decay in seconds, pre-delay in ms, ...).
The plug-in itself turns them into parameter values: every preset is made by
the offline renderer, which starts from the plug-in's defaults, takes the
settings (the decay as text, through the algorithm's own range) and saves them
as a preset file. No range or default is repeated here, so a change of a range
in the plug-in cannot skew the presets. One file per preset goes under
presets/factory/<Category>/ (LumoVerb) and presets/factory-plate/<Category>/
(LumoVerb Plate).

    cmake --build build --target lumoverb-render
    python3 tools/make_factory_presets.py [--renderer build/tools/render/lumoverb-render] [--output presets]

The decay times were checked against the rendered impulse responses with
`lumoverb-render --preset NAME --impulse ir.wav --report`.
"""
import argparse
import math
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

def preset(category, name, algorithm, decay, **settings):
    return dict(category=category, name=name, algorithm=algorithm, decay=decay, settings=settings)


# Values in the plug-in's own units, by parameter ID: mix, tilt, size, diffusion,
# character, dampingIntensity, modulationWidth and ducking 0..1; times in ms;
# frequencies (each algorithm's damping corner by its own ID) in Hz.
FULL = [
    # Vocals
    preset("Vocals", "Vocal Plate", "plate", 1.8, mix=0.22, predelayMs=40, size=0.45, highCut=9000, lowCut=180, tilt=0.55, dampingFreq_plate=5000, character=0.55),
    preset("Vocals", "Vocal Hall", "hall", 2.4, mix=0.2, predelayMs=60, size=0.55, highCut=8000, lowCut=200, dampingFreq_hall=5000),
    preset("Vocals", "Ducked Lead Vocal", "hall", 3.0, mix=0.3, predelayMs=80, lowCut=250, highCut=8500, duckingAmount=0.55, duckingSpeed=0.6),
    preset("Vocals", "Intimate Vocal Room", "room", 0.8, mix=0.18, predelayMs=15, size=0.35, lowCut=150, highCut=9000),
    preset("Vocals", "Ballad Vocal Air", "air", 0.6, mix=0.25, predelayMs=25, size=0.6, lowCut=160),
    # Drums
    preset("Drums", "Snare Plate", "plate", 1.4, mix=0.25, predelayMs=10, lowCut=250, highCut=10000, character=0.7),
    preset("Drums", "Drum Room", "room", 0.7, mix=0.3, predelayMs=5, size=0.4, diffusion=0.7, dampingFreq_room_er=9000, dampingFreq_room_tl=6000),
    preset("Drums", "Big Tom Hall", "hall", 2.2, mix=0.22, predelayMs=20, size=0.6, lowCut=120),
    preset("Drums", "Tight Kit Ambience", "air", 0.25, mix=0.3, predelayMs=0, size=0.3, diffusion=0.8),
    preset("Drums", "Ducked Drum Bus Room", "room", 1.2, mix=0.3, predelayMs=8, size=0.5, duckingAmount=0.6, duckingSpeed=0.8),
    # Guitars
    preset("Guitars", "Clean Guitar Plate", "plate", 2.0, mix=0.25, predelayMs=30, character=0.75, lowCut=150),
    preset("Guitars", "Lead Guitar Hall", "hall", 2.8, mix=0.22, predelayMs=70, lowCut=200, duckingAmount=0.6, duckingSpeed=0.5),
    preset("Guitars", "Acoustic Guitar Room", "room", 1.0, mix=0.2, predelayMs=12, size=0.55, lowCut=100),
    preset("Guitars", "Surf Guitar Plate", "plate", 3.2, mix=0.35, predelayMs=0, character=0.8, tilt=0.65),
    # Keys
    preset("Keys", "Piano Hall", "hall", 2.6, mix=0.25, predelayMs=25, size=0.65, diffusion=0.7, lowCut=60),
    preset("Keys", "Electric Piano Plate", "plate", 2.2, mix=0.28, predelayMs=20, modulationWidth=0.5, modulationFrequency=0.8),
    preset("Keys", "Organ Chamber", "room", 1.6, mix=0.25, predelayMs=10, size=0.8),
    preset("Keys", "Bright Keys Air", "air", 0.5, mix=0.25, predelayMs=15, tilt=0.65),
    # Pads and Ambient
    preset("Pads and Ambient", "Endless Pad", "hall", math.inf, mix=0.5, predelayMs=30, lowCut=100, highCut=7000, modulationWidth=0.6),
    preset("Pads and Ambient", "Slow Cloud", "hall", 12.0, mix=0.45, predelayMs=100, size=0.9, diffusion=0.8, modulationWidth=0.5, modulationFrequency=0.3),
    preset("Pads and Ambient", "Frozen Plate", "plate", math.inf, mix=0.45, predelayMs=0, character=0.3),
    preset("Pads and Ambient", "Dark Drone Hall", "hall", 20.0, mix=0.5, predelayMs=50, tilt=0.25, highCut=4000, dampingFreq_hall=2000),
    preset("Pads and Ambient", "Shimmering Strings Hall", "hall", 4.5, mix=0.3, predelayMs=40, tilt=0.6, modulationWidth=0.45),
    # Rooms
    preset("Rooms", "Small Studio Room", "room", 0.5, mix=0.25, predelayMs=3, size=0.2),
    preset("Rooms", "Live Room", "room", 1.2, mix=0.28, predelayMs=10, size=0.6),
    preset("Rooms", "Wooden Chamber", "room", 1.8, mix=0.3, predelayMs=12, size=0.85, dampingFreq_room_er=8000, dampingFreq_room_tl=3500),
    preset("Rooms", "Tight Booth", "air", 0.22, mix=0.3, predelayMs=0, size=0.1),
    # Halls
    preset("Halls", "Concert Hall", "hall", 2.8, mix=0.3, predelayMs=30, size=0.7),
    preset("Halls", "Cathedral", "hall", 8.0, mix=0.35, predelayMs=60, size=1.0, diffusion=0.85),
    preset("Halls", "Dark Hall", "hall", 3.5, mix=0.3, predelayMs=35, tilt=0.3, dampingFreq_hall=2500),
    preset("Halls", "Bright Hall", "hall", 2.2, mix=0.28, predelayMs=25, tilt=0.7, dampingFreq_hall=9000),
    # Plates
    preset("Plates", "Classic Plate", "plate", 2.5, mix=0.3, predelayMs=20, character=0.5),
    preset("Plates", "Vintage Plate", "plate", 3.0, mix=0.3, predelayMs=15, character=0.9, tilt=0.45),
    preset("Plates", "Digital Plate", "plate", 1.8, mix=0.28, predelayMs=10, character=0.1, tilt=0.6),
    # Special effects
    preset("Special Effects", "Swell Between Notes", "hall", 6.0, mix=0.5, predelayMs=40, duckingAmount=0.2, duckingSpeed=0.2),
    preset("Special Effects", "Infinite Freeze", "plate", math.inf, mix=1.0, predelayMs=0),
    preset("Special Effects", "Seasick Chorus Verb", "air", 0.8, mix=0.4, modulationWidth=1.0, modulationFrequency=4.0),
    preset("Special Effects", "Lo-Fi Radio Room", "room", 0.6, mix=0.35, highCut=3000, lowCut=500),
]

PLATE = [
    preset("Vocals", "Vocal Plate", "plate", 1.8, mix=0.22, predelayMs=40, size=0.45, highCut=9000, lowCut=180, tilt=0.55, dampingFreq_plate=5000, character=0.55),
    preset("Vocals", "Ducked Vocal Plate", "plate", 2.6, mix=0.3, predelayMs=60, lowCut=220, duckingAmount=0.55, duckingSpeed=0.6),
    preset("Vocals", "Close Vocal Plate", "plate", 1.0, mix=0.18, predelayMs=20, size=0.2, lowCut=200),
    preset("Drums", "Snare Plate", "plate", 1.4, mix=0.25, predelayMs=10, lowCut=250, highCut=10000, character=0.7),
    preset("Drums", "Short Drum Plate", "plate", 0.9, mix=0.22, predelayMs=0, size=0.15, lowCut=180),
    preset("Guitars", "Clean Guitar Plate", "plate", 2.0, mix=0.25, predelayMs=30, character=0.75, lowCut=150),
    preset("Guitars", "Surf Guitar Plate", "plate", 3.2, mix=0.35, predelayMs=0, character=0.8, tilt=0.65),
    preset("Keys", "Electric Piano Plate", "plate", 2.2, mix=0.28, predelayMs=20, modulationWidth=0.5, modulationFrequency=0.8),
    preset("Keys", "Piano Plate", "plate", 2.8, mix=0.25, predelayMs=25, size=0.7, lowCut=60),
    preset("Pads and Ambient", "Frozen Plate", "plate", math.inf, mix=0.45, predelayMs=0, character=0.3),
    preset("Pads and Ambient", "Long Dark Plate", "plate", 9.0, mix=0.45, predelayMs=50, tilt=0.3, highCut=5000, dampingFreq_plate=1800),
    preset("Plates", "Classic Plate", "plate", 2.5, mix=0.3, predelayMs=20, character=0.5),
    preset("Plates", "Vintage Plate", "plate", 3.0, mix=0.3, predelayMs=15, character=0.9, tilt=0.45),
    preset("Plates", "Digital Plate", "plate", 1.8, mix=0.28, predelayMs=10, character=0.1, tilt=0.6),
    preset("Special Effects", "Infinite Freeze", "plate", math.inf, mix=1.0, predelayMs=0),
]


def renderer_arguments(p, plate_edition):
    """The renderer's settings for one preset: algorithm, decay text, stored values."""
    args = ["--edition", "plate"] if plate_edition else ["--algorithm", p["algorithm"]]
    args += ["--set", "decay=inf" if p["decay"] == math.inf else "decay=%g sec" % p["decay"]]
    for key, value in p["settings"].items():
        args += ["--set-value", "%s=%s" % (key, value)]
    return args


def write(renderer, folder, p, plate_edition):
    path = os.path.join(folder, p["category"], p["name"] + ".lumopreset")
    command = [renderer] + renderer_arguments(p, plate_edition) + ["--save-preset", path]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("%s: %s" % (p["name"], result.stderr.strip()))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--renderer", default=os.path.join(ROOT, "build", "tools", "render", "lumoverb-render"))
    parser.add_argument("--output", default=os.path.join(ROOT, "presets"),
                        help="the folder that receives factory/ and factory-plate/ (default: presets/)")
    options = parser.parse_args()
    renderer = options.renderer
    if not os.access(renderer, os.X_OK):
        sys.exit("no renderer at %s: build it with `cmake --build build --target lumoverb-render`" % renderer)

    for folder, presets, plate_edition in ((os.path.join(options.output, "factory"), FULL, False),
                                           (os.path.join(options.output, "factory-plate"), PLATE, True)):
        names = [p["name"] for p in presets]
        assert len(names) == len(set(names)), "preset names must be unique"
        for p in presets:
            write(renderer, folder, p, plate_edition)
        print("%d presets in %s" % (len(presets), folder))


if __name__ == "__main__":
    main()
