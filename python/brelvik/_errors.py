"""The exceptions and the warning category of the brelvik package."""


class ConversionError(RuntimeError):
    """A recording could not be converted.

    ``path`` is the recording (or the folder a walk found nothing in) and
    ``reason`` the command line's reason, as it would print it after the
    name on standard error.
    """

    def __init__(self, path, reason, outcomes=None):
        super().__init__(f"{path}: {reason}")
        self.path = path
        self.reason = reason
        #: For a walk asked to raise: the DataFrame of every outcome.
        self.outcomes = outcomes


class ReadError(RuntimeError):
    """A feature file could not be read; ``path`` and ``reason`` say why."""

    def __init__(self, path, reason):
        super().__init__(f"{path}: {reason}")
        self.path = path
        self.reason = reason


class BrelvikWarning(UserWarning):
    """A warning the command line would print on standard error."""
