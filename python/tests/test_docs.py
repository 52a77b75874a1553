"""Every example of docs/python.md runs and its assertions hold."""
import pathlib
import re

import pytest

DOC = pathlib.Path(__file__).resolve().parents[2] / "docs" / "python.md"
BLOCKS = re.findall(r"```python\n(.*?)```", DOC.read_text(), re.S)


@pytest.mark.parametrize("index", range(len(BLOCKS)))
def test_example(index):
    exec(compile(BLOCKS[index], f"docs/python.md example {index + 1}", "exec"),
         {})


def test_the_tour_has_its_examples():
    assert len(BLOCKS) >= 10
